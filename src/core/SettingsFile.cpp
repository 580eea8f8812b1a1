#include "core/SettingsFile.h"

// Bytes pass through unconverted: the file is recoded to UTF-8 before parsing.
#define SI_NO_CONVERSION
#define SI_IMPLEMENTATION
#include <SimpleIni.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <optional>
#include <string_view>

#include "core/ExecutableFolder.h"
#include "core/NumberText.h"
#include "protocol/Win1250.h"

namespace zk {
namespace {

// Section and key names (UTF-8 here, Windows-1250 in the file).
constexpr const char* kSecConnection = "Připojení";
constexpr const char* kKeyInterface = "Rozhraní";
constexpr const char* kKeyAddress = "Adresa";
constexpr const char* kKeyBaud = "Rychlost";
constexpr const char* kKeyParity = "Parita";
constexpr const char* kSecCom = "COMx";
constexpr const char* kKeyComPort = "Číslo portu";
constexpr const char* kSecIsa = "ZK-9040";
constexpr const char* kKeyIsaBase = "Bázová adresa";
constexpr const char* kSecLan = "ZK-9010";
constexpr const char* kKeyIpAddress = "IP adresa";
constexpr const char* kKeyUdpPort = "UDP port";
constexpr const char* kKeyUdpTimeout = "UDP timeout";
constexpr const char* kSecEuart = "ZK-9050U";
constexpr const char* kKeyEuart = "Řadič EUART";

constexpr const char* kNoInterface = "jkl";

// Interface names, index = InterfaceType.
constexpr std::array<const char*, 7> kInterfaceNames{
    "COMx", "ZK-9040", "ZK-9030", "ZK-9020", "ZK-9010", "Modbus COMx", "ZK-9050U"};

// A settings file is a few hundred bytes; anything far larger is not one. It is
// read up to this size and never overwritten.
constexpr std::size_t kMaxFileSize = 4u << 20;

std::string& FolderOverride() {
    static std::string folder;
    return folder;
}

struct FileContents {
    std::string bytes;
    bool exists = false;
    bool oversized = false;
};

FileContents ReadFileBytes(const std::string& path) {
    FileContents contents;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return contents;
    contents.exists = true;
    std::array<char, 16384> chunk{};
    while (contents.bytes.size() < kMaxFileSize) {
        const ssize_t n = read(fd, chunk.data(), chunk.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        contents.bytes.append(chunk.data(), static_cast<std::size_t>(n));
    }
    if (contents.bytes.size() >= kMaxFileSize) {
        contents.oversized = true;
        contents.bytes.resize(kMaxFileSize);
    }
    close(fd);
    return contents;
}

// The parser stops at a NUL byte; a binary file is read up to its first one.
bool LoadIni(CSimpleIniA& ini, const FileContents& contents) {
    const std::string utf8 = Win1250ToUtf8(contents.bytes);
    return ini.LoadData(utf8.c_str(), utf8.find('\0') == std::string::npos ? utf8.size() : utf8.find('\0')) >= 0;
}

std::int32_t ReadInteger(const CSimpleIniA& ini, const char* section, const char* key,
                         std::int32_t current) {
    const char* value = ini.GetValue(section, key, nullptr);
    return value == nullptr ? current : IntegerOr(value, current);
}

// The file's integers are signed 32-bit, as ReadInteger takes them: an
// unsigned field goes in with the same 32 bits, so that a value above
// 2147483647 (read from a negative number) reads back as itself.
void WriteInteger(CSimpleIniA& ini, const char* section, const char* key, std::int32_t value) {
    ini.SetValue(section, key, std::to_string(value).c_str());
}

// A value is one line of the file: a line break in it would start a new key.
std::string SingleLine(std::string text) {
    for (char& c : text)
        if (c == '\r' || c == '\n') c = ' ';
    return text;
}

bool WriteAll(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

std::string FolderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1);
}

// Replaces the file in one step: a crash or a full disk leaves either the old
// file or the new one, never a truncated one.
bool ReplaceFileAtomically(const std::string& path, const std::string& bytes) {
    const std::string folder = FolderOf(path);
    std::string tempPath = folder + ".zksetup.ini.XXXXXX";
    const int fd = mkstemp(tempPath.data());
    if (fd < 0) return false;
    struct stat old {};
    const mode_t mode = stat(path.c_str(), &old) == 0 ? (old.st_mode & 07777) : 0644;
    bool ok = fchmod(fd, mode) == 0 && WriteAll(fd, bytes) && fsync(fd) == 0;
    ok = (close(fd) == 0) && ok;
    if (ok) ok = rename(tempPath.c_str(), path.c_str()) == 0;
    if (!ok) {
        unlink(tempPath.c_str());
        return false;
    }
    const int dirFd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        fsync(dirFd);
        close(dirFd);
    }
    return true;
}

}  // namespace

void SetSettingsFolder(std::string folder) { FolderOverride() = std::move(folder); }

std::string SettingsFilePath() {
    const std::string folder = FolderOverride().empty() ? ExecutableFolder() : FolderOverride();
    return folder + "/" + kSettingsFileName;
}

bool ReadSettings(TData* data) {
    if (data == nullptr) return false;
    const FileContents contents = ReadFileBytes(SettingsFilePath());
    CSimpleIniA ini;
    if (contents.exists) LoadIni(ini, contents);

    if (std::string_view(ini.GetValue(kSecConnection, kKeyInterface, kNoInterface)) == kNoInterface)
        return false;
    const std::string name = ini.GetValue(kSecConnection, kKeyInterface, "COMx");

    TData& d = *data;
    d.ModuleAddress = LowByteOf(ReadInteger(ini, kSecConnection, kKeyAddress, d.ModuleAddress));
    d.BaudRate = static_cast<std::uint32_t>(
        ReadInteger(ini, kSecConnection, kKeyBaud, static_cast<std::int32_t>(d.BaudRate)));
    d.Parity = LowByteOf(ReadInteger(ini, kSecConnection, kKeyParity, d.Parity));
    d.IsaBaseAddress = LowWordOf(ReadInteger(ini, kSecIsa, kKeyIsaBase, d.IsaBaseAddress));
    d.ComPort = LowByteOf(ReadInteger(ini, kSecCom, kKeyComPort, d.ComPort));
    d.IpAddress = ini.GetValue(kSecLan, kKeyIpAddress, d.IpAddress.c_str());
    d.UdpPort = static_cast<std::uint32_t>(
        ReadInteger(ini, kSecLan, kKeyUdpPort, static_cast<std::int32_t>(d.UdpPort)));
    d.UdpTimeout = static_cast<std::uint32_t>(
        ReadInteger(ini, kSecLan, kKeyUdpTimeout, static_cast<std::int32_t>(d.UdpTimeout)));
    d.EuartController = ReadInteger(ini, kSecEuart, kKeyEuart, d.EuartController);

    for (std::size_t kind = 0; kind < kInterfaceNames.size(); ++kind)
        if (name == kInterfaceNames[kind]) d.InterfaceType = static_cast<std::uint8_t>(kind);
    if (d.IpVersion != 6) d.IpVersion = 4;
    return true;
}

bool WriteSettings(const TData* data) {
    if (data == nullptr) return false;
    const std::string path = SettingsFilePath();
    const FileContents contents = ReadFileBytes(path);
    if (contents.oversized) return false;
    CSimpleIniA ini;
    ini.SetSpaces(false);
    if (contents.exists) LoadIni(ini, contents);

    const TData& d = *data;
    const unsigned kind = d.InterfaceType < kInterfaceNames.size() ? d.InterfaceType : 0;
    ini.SetValue(kSecConnection, kKeyInterface, kInterfaceNames[kind]);
    switch (kind) {
        case 0:
            WriteInteger(ini, kSecCom, kKeyComPort, d.ComPort);
            break;
        case 1:
            WriteInteger(ini, kSecIsa, kKeyIsaBase, d.IsaBaseAddress);
            break;
        case 4:
            ini.SetValue(kSecLan, kKeyIpAddress, SingleLine(d.IpAddress).c_str());
            WriteInteger(ini, kSecLan, kKeyUdpPort, static_cast<std::int32_t>(d.UdpPort));
            WriteInteger(ini, kSecLan, kKeyUdpTimeout, static_cast<std::int32_t>(d.UdpTimeout));
            break;
        case 5:
            WriteInteger(ini, kSecCom, kKeyComPort, d.ComPort);
            WriteInteger(ini, kSecConnection, kKeyParity, d.Parity);
            break;
        case 6:
            WriteInteger(ini, kSecEuart, kKeyEuart, d.EuartController);
            break;
        default:
            break;
    }
    WriteInteger(ini, kSecConnection, kKeyAddress, d.ModuleAddress);
    WriteInteger(ini, kSecConnection, kKeyBaud, static_cast<std::int32_t>(d.BaudRate));

    std::string utf8;
    if (ini.Save(utf8) < 0) return false;
    return ReplaceFileAtomically(path, Utf8ToWin1250(utf8));
}

}  // namespace zk
