/*
 * Loads and saves the program's connection and calibration settings in an INI file whose names and
 * values are Windows-1250 on disk. Each call first asks CurrentSettingsLocation for the read and
 * write paths, which honour the process-wide folder override. It then reads at most kMaxFileSize
 * bytes with ReadFileBytes and wraps them in SettingsIni, which converts between UTF-8 and
 * Windows-1250 around IniDocument. ReadSettings copies values into a TData record. WriteSettings
 * lays the record over the file's existing contents, creates the target folders and replaces the
 * file, so sections it does not touch are carried over.
 */
#include "core/SettingsFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <optional>
#include <string_view>

#include "core/IniDocument.h"
#include "core/NumberText.h"
#include "core/SettingsLocation.h"
#include "platform/AtomicFileReplace.h"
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

constexpr const char* kSecCalibration = "Kalibrace";

// Fallback of the interface lookup in ReadSettings; getting it back means the key is absent.
constexpr const char* kNoInterface = "jkl";

// Interface names, index = InterfaceKind.
constexpr std::array<const char*, 7> kInterfaceNames{"COMx",    "ZK-9040",     "ZK-9030", "ZK-9020",
                                                     "ZK-9010", "Modbus COMx", "ZK-9050U"};

// A settings file is a few hundred bytes; anything far larger is not one. It is
// read up to this size and never overwritten.
constexpr std::size_t kMaxFileSize = 4u << 20;

// Process-wide folder set by SetSettingsFolder and read by CurrentSettingsLocation; as a
// function-local static it is created on first use.
std::string& FolderOverride() {
    static std::string folder;
    return folder;
}

// Exists is true as soon as open succeeds, even for a folder or device, whose Bytes then stay
// empty. Oversized marks a file that reached the size cap.
struct FileContents {
    std::string Bytes;
    bool Exists = false;
    bool Oversized = false;
};

FileContents ReadFileBytes(const std::string& path) {
    FileContents contents;
    // O_NONBLOCK keeps open from waiting on a FIFO with no writer; fstat then turns away anything
    // that is not a regular file.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return contents;
    contents.Exists = true;
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return contents;
    }
    std::array<char, 16384> chunk{};
    // Reads 16 KiB at a time until end of file, a read error or the cap. An interrupted read is
    // retried, and any other error keeps the bytes read so far.
    while (contents.Bytes.size() < kMaxFileSize) {
        const ssize_t n = read(fd, chunk.data(), chunk.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        contents.Bytes.append(chunk.data(), static_cast<std::size_t>(n));
    }
    // The last chunk may pass the cap, so the bytes are cut back to it. A file of exactly 4194304
    // bytes also counts as oversized.
    if (contents.Bytes.size() >= kMaxFileSize) {
        contents.Oversized = true;
        contents.Bytes.resize(kMaxFileSize);
    }
    close(fd);
    return contents;
}

// The file as the profile functions see it; names and values in UTF-8 here.
class SettingsIni {
public:
    explicit SettingsIni(const FileContents& contents) : document_(contents.Bytes) {}

    // Section and key are converted to Windows-1250 before the lookup because the file stores them
    // that way; a found value comes back as UTF-8.
    std::optional<std::string> Get(const char* section, const char* key) const {
        const auto value = document_.Get(Utf8ToWin1250(section), Utf8ToWin1250(key));
        if (!value) return std::nullopt;
        return Win1250ToUtf8(*value);
    }
    std::string Get(const char* section, const char* key, const std::string& fallback) const {
        return Get(section, key).value_or(fallback);
    }
    void Set(const char* section, const char* key, const std::string& value) {
        document_.Set(Utf8ToWin1250(section), Utf8ToWin1250(key), Utf8ToWin1250(value));
    }
    std::string Bytes() const { return document_.Bytes(); }

private:
    IniDocument document_;
};

// An absent key keeps `current`; a present one goes to IntegerOr with `current` as its fallback.
std::int32_t ReadInteger(const SettingsIni& ini, const char* section, const char* key,
                         std::int32_t current) {
    const auto value = ini.Get(section, key);
    return value ? IntegerOr(*value, current) : current;
}

// The file's integers are signed 32-bit, as ReadInteger takes them: an
// unsigned field goes in with the same 32 bits, so that a value above
// 2147483647 (read from a negative number) reads back as itself.
void WriteInteger(SettingsIni& ini, const char* section, const char* key, std::int32_t value) {
    ini.Set(section, key, std::to_string(value));
}

// A value is one line of the file: a line break in it would start a new key.
std::string SingleLine(std::string text) {
    for (char& c : text)
        if (c == '\r' || c == '\n') c = ' ';
    return text;
}

// The calibration record's keys, each with its field.
struct CalibrationKey {
    const char* Key;
    std::string CalibrationSettings::*Field;
};
// One table drives both ReadCalibration and WriteCalibration, so a new field needs one entry here.
// SettingsIni converts the UTF-8 key names.
constexpr CalibrationKey kCalibrationKeys[] = {
    {"Etalon výrobce", &CalibrationSettings::ReferenceMaker},
    {"Etalon typ", &CalibrationSettings::ReferenceModel},
    {"Etalon výrobní číslo", &CalibrationSettings::ReferenceSerialNumber},
    {"Etalon kalibrační list", &CalibrationSettings::ReferenceCertificateNumber},
    {"Etalon platnost do", &CalibrationSettings::ReferenceCertificateDue},
    {"Etalon nejistota", &CalibrationSettings::ReferenceUncertainty},
    {"Technik", &CalibrationSettings::Technician},
    {"Okolní podmínky", &CalibrationSettings::Ambient},
    {"Složka protokolů", &CalibrationSettings::RecordsFolder},
};

// The section stands on its own: it is read whether or not the file names an
// interface.
void ReadCalibration(const SettingsIni& ini, CalibrationSettings& settings) {
    // Fields whose keys are absent keep their values; Remembered becomes true when at least one
    // key is found.
    for (const CalibrationKey& k : kCalibrationKeys)
        if (const auto value = ini.Get(kSecCalibration, k.Key)) {
            settings.*k.Field = *value;
            settings.Remembered = true;
        }
}

void WriteCalibration(SettingsIni& ini, const CalibrationSettings& settings) {
    // A record that was neither loaded from the file nor marked Remembered writes nothing, leaving
    // any calibration keys in the file as they are.
    if (!settings.Remembered) return;
    for (const CalibrationKey& k : kCalibrationKeys)
        ini.Set(kSecCalibration, k.Key, SingleLine(settings.*k.Field));
}

}  // namespace

void SetSettingsFolder(std::string folder) { FolderOverride() = std::move(folder); }

// The override replaces only the executable's folder, so the configuration-folder fallback in
// ChooseSettingsLocation still applies.
SettingsLocation CurrentSettingsLocation() {
    SettingsPlaces places = CurrentSettingsPlaces();
    if (!FolderOverride().empty()) places.ExecutableFolder = FolderOverride();
    return ChooseSettingsLocation(places);
}

std::string SettingsFilePath() { return CurrentSettingsLocation().WritePath; }

bool ReadSettings(TData* data) {
    if (data == nullptr) return false;
    const SettingsIni ini(ReadFileBytes(CurrentSettingsLocation().ReadPath));
    ReadCalibration(ini, data->Calibration);

    if (ini.Get(kSecConnection, kKeyInterface, kNoInterface) == kNoInterface) return false;
    const std::string name = ini.Get(kSecConnection, kKeyInterface, "COMx");

    TData& d = *data;
    d.ModuleAddress = LowByteOf(ReadInteger(ini, kSecConnection, kKeyAddress, d.ModuleAddress));
    // For example, a baud rate of 3000000000 goes in as the fallback -1294967296 and comes back
    // out as 3000000000.
    d.BaudRate = static_cast<std::uint32_t>(
        ReadInteger(ini, kSecConnection, kKeyBaud, static_cast<std::int32_t>(d.BaudRate)));
    d.Parity = LowByteOf(ReadInteger(ini, kSecConnection, kKeyParity, d.Parity));
    d.IsaBaseAddress = LowWordOf(ReadInteger(ini, kSecIsa, kKeyIsaBase, d.IsaBaseAddress));
    d.ComPort = LowByteOf(ReadInteger(ini, kSecCom, kKeyComPort, d.ComPort));
    d.IpAddress = ini.Get(kSecLan, kKeyIpAddress, d.IpAddress);
    d.UdpPort = static_cast<std::uint32_t>(
        ReadInteger(ini, kSecLan, kKeyUdpPort, static_cast<std::int32_t>(d.UdpPort)));
    d.UdpTimeout = static_cast<std::uint32_t>(
        ReadInteger(ini, kSecLan, kKeyUdpTimeout, static_cast<std::int32_t>(d.UdpTimeout)));
    d.EuartController = ReadInteger(ini, kSecEuart, kKeyEuart, d.EuartController);

    // A name that matches no entry leaves InterfaceType as it was.
    for (std::size_t kind = 0; kind < kInterfaceNames.size(); ++kind)
        if (name == kInterfaceNames[kind]) d.InterfaceType = static_cast<InterfaceKind>(kind);
    // IpVersion is not stored in the file; any value other than 6 is set to 4.
    if (d.IpVersion != 6) d.IpVersion = 4;
    return true;
}

bool WriteSettings(const TData* data) {
    std::string failure;
    // Convenience overload; the failure text is discarded.
    return WriteSettings(data, failure);
}

bool WriteSettings(const TData* data, std::string& failure) {
    if (data == nullptr) {
        failure = "no record";
        return false;
    }
    // Computed once so the read and write paths come from the same choice. ReadPath may be the
    // file beside the executable while WritePath is in the configuration folder.
    const SettingsLocation location = CurrentSettingsLocation();
    // What the file holds beyond the connection settings comes along, also
    // into a new file in the configuration folder.
    const FileContents contents = ReadFileBytes(location.ReadPath);
    // Only the first 4 MB were read, so writing them back would cut the file short; the save is
    // refused instead.
    if (contents.Oversized) {
        failure = location.ReadPath + ": larger than " + std::to_string(kMaxFileSize >> 20) +
                  " MB, not a settings file; left as it is";
        return false;
    }
    SettingsIni ini(contents);

    const TData& d = *data;
    // An InterfaceType outside the known kinds is saved as ikCom.
    const InterfaceKind kind = IsInterfaceKind(d.InterfaceType) ? d.InterfaceType : ikCom;
    ini.Set(kSecConnection, kKeyInterface, kInterfaceNames[kind]);
    // Only the chosen interface's keys are written; those of other interfaces stay in the file as
    // they were. Parity is written only for Modbus COM, though ReadSettings reads it for every
    // kind.
    switch (kind) {
        case ikCom:
            WriteInteger(ini, kSecCom, kKeyComPort, d.ComPort);
            break;
        case ikIsaCard:
            WriteInteger(ini, kSecIsa, kKeyIsaBase, d.IsaBaseAddress);
            break;
        case ikLanConverter:
            ini.Set(kSecLan, kKeyIpAddress, SingleLine(d.IpAddress));
            WriteInteger(ini, kSecLan, kKeyUdpPort, static_cast<std::int32_t>(d.UdpPort));
            WriteInteger(ini, kSecLan, kKeyUdpTimeout, static_cast<std::int32_t>(d.UdpTimeout));
            break;
        case ikModbusCom:
            WriteInteger(ini, kSecCom, kKeyComPort, d.ComPort);
            WriteInteger(ini, kSecConnection, kKeyParity, d.Parity);
            break;
        case ikPciEuartCard:
            WriteInteger(ini, kSecEuart, kKeyEuart, d.EuartController);
            break;
        default:
            break;
    }
    // Address and baud rate are written for every interface kind.
    WriteInteger(ini, kSecConnection, kKeyAddress, d.ModuleAddress);
    WriteInteger(ini, kSecConnection, kKeyBaud, static_cast<std::int32_t>(d.BaudRate));
    WriteCalibration(ini, d.Calibration);

    // Needed when WritePath lies in a configuration folder that does not exist yet.
    if (std::string why; !MakeFoldersOf(location.WritePath, why)) {
        failure = location.WritePath + ": " + why;
        return false;
    }
    // The written bytes are the old file's contents with the changed keys applied.
    return zkplatform::ReplaceFileAtomically(location.WritePath, ini.Bytes(), failure);
}

}  // namespace zk
