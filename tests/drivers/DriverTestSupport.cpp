/*
 * Implements the helpers that the driver tests share. LoadedDriver opens one library with dlopen
 * and resolves its "<name>_<entry>" symbols. ExportedSymbols reads an ELF64 file's bytes and lists
 * the symbols that its dynamic symbol tables define. Pty makes a pseudo-terminal pair in raw mode
 * and keeps its slave open. FakeCardEndpoint binds an AF_UNIX datagram socket at a path. Each
 * class releases its handle or descriptors in its destructor.
 */
#include "DriverTestSupport.h"

#include <elf.h>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace zktest {

// ZK_DRIVER_DIR comes from the build as a macro; the files keep the ".DLL" suffix even though
// dlopen loads them.
std::string DriverFolder() { return ZK_DRIVER_DIR; }

std::string DriverPath(const std::string& name) { return DriverFolder() + "/" + name + ".DLL"; }

LoadedDriver::LoadedDriver(const std::string& name)
    : name_(name), handle_(dlopen(DriverPath(name).c_str(), RTLD_NOW | RTLD_LOCAL)) {}

LoadedDriver::~LoadedDriver() {
    if (handle_ != nullptr) dlclose(handle_);
}

void* LoadedDriver::Symbol(const std::string& entry) const {
    // If the load failed, the result is nullptr and dlsym is never called. Symbol("Init") on ZKCOM
    // looks up "ZKCOM_Init".
    return handle_ == nullptr ? nullptr : dlsym(handle_, (name_ + "_" + entry).c_str());
}

std::set<std::string> ExportedSymbols(const std::string& path) {
    // An unreadable, truncated, non-ELF or 32-bit file yields an empty set instead of an error.
    std::ifstream file(path, std::ios::binary);
    const std::vector<char> image((std::istreambuf_iterator<char>(file)),
                                  std::istreambuf_iterator<char>());
    const auto fits = [&](std::uint64_t offset, std::uint64_t size) {
        // Subtracting instead of adding avoids overflow on huge offsets. For example, offset 10
        // and size 5 in a 12-byte image fail because 5 > 2.
        return offset <= image.size() && size <= image.size() - offset;
    };
    std::set<std::string> names;
    if (!fits(0, sizeof(Elf64_Ehdr))) return names;
    Elf64_Ehdr header;
    std::memcpy(&header, image.data(), sizeof header);
    if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64)
        return names;

    std::vector<Elf64_Shdr> sections(header.e_shnum);
    if (!fits(header.e_shoff, sections.size() * sizeof(Elf64_Shdr))) return names;
    // Headers are copied into aligned structs rather than read in place from the char buffer.
    std::memcpy(sections.data(), image.data() + header.e_shoff,
                sections.size() * sizeof(Elf64_Shdr));
    for (const Elf64_Shdr& section : sections) {
        // A dynsym section's sh_link indexes its string table; an out-of-range link skips that
        // section.
        if (section.sh_type != SHT_DYNSYM || section.sh_link >= sections.size()) continue;
        const Elf64_Shdr& strings = sections[section.sh_link];
        if (!fits(section.sh_offset, section.sh_size) || !fits(strings.sh_offset, strings.sh_size))
            continue;
        // Steps one entry at a time and ignores a trailing partial entry.
        for (std::uint64_t at = 0; at + sizeof(Elf64_Sym) <= section.sh_size;
             at += sizeof(Elf64_Sym)) {
            Elf64_Sym symbol;
            std::memcpy(&symbol, image.data() + section.sh_offset + at, sizeof symbol);
            const unsigned binding = ELF64_ST_BIND(symbol.st_info);
            // Undefined symbols, which include imports and the null entry at index 0, are skipped,
            // and so are local ones. A name offset outside the string table is skipped too.
            if (symbol.st_shndx == SHN_UNDEF || (binding != STB_GLOBAL && binding != STB_WEAK) ||
                symbol.st_name >= strings.sh_size)
                continue;
            const char* name = image.data() + strings.sh_offset + symbol.st_name;
            // strnlen stops at the end of the string table, so an unterminated last name is not
            // read past it.
            names.emplace(name, strnlen(name, strings.sh_size - symbol.st_name));
        }
    }
    return names;
}

Pty::Pty() : master_(posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC)), slaveKeeper_(-1) {
    // grantpt and unlockpt must succeed before the slave can be opened by name.
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0)
        throw std::runtime_error("no pty");
    char name[128];
    if (ptsname_r(master_, name, sizeof name) != 0) throw std::runtime_error("no pty name");
    slavePath_ = name;
    slaveKeeper_ = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios tio{};
    tcgetattr(slaveKeeper_, &tio);
    // Raw mode passes the bytes through unchanged, with no echo, line editing or character
    // translation.
    cfmakeraw(&tio);
    tcsetattr(slaveKeeper_, TCSANOW, &tio);
}

Pty::~Pty() {
    if (slaveKeeper_ >= 0) close(slaveKeeper_);
    if (master_ >= 0) close(master_);
}

// Each poll may wait the full timeout, so a slow trickle of bytes can take longer than timeoutMs
// in all. Each read asks only for what is still missing, so later bytes stay queued for the next
// call.
std::vector<std::uint8_t> Pty::Read(std::size_t count, int timeoutMs) const {
    std::vector<std::uint8_t> bytes;
    while (bytes.size() < count) {
        pollfd entry{master_, POLLIN, 0};
        if (poll(&entry, 1, timeoutMs) <= 0) break;
        std::uint8_t byte[256];
        const ssize_t n = read(master_, byte, std::min(sizeof byte, count - bytes.size()));
        if (n <= 0) break;
        bytes.insert(bytes.end(), byte, byte + n);
    }
    return bytes;
}

void Pty::Write(const std::vector<std::uint8_t>& bytes) const {
    // A short write throws rather than returning a partial count.
    if (write(master_, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
        throw std::runtime_error("pty write failed");
}

bool Pty::Quiet(int timeoutMs) const {
    pollfd entry{master_, POLLIN, 0};
    // True only when poll times out; a poll error also counts as not quiet.
    return poll(&entry, 1, timeoutMs) == 0;
}

bool Pty::SlaveHasInput(int timeoutMs) const {
    // Polls the descriptor held on the slave side, where bytes written to the master arrive.
    pollfd entry{slaveKeeper_, POLLIN, 0};
    return poll(&entry, 1, timeoutMs) == 1;
}

FakeCardEndpoint::FakeCardEndpoint(const std::string& path)
    : path_(path), fd_(socket(AF_UNIX, SOCK_DGRAM, 0)) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // sun_path must hold the path and its terminating null, which the memcpy below copies.
    if (fd_ < 0 || path.size() >= sizeof address.sun_path) throw std::runtime_error("no socket");
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    if (bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        throw std::runtime_error("bind failed: " + path);
    // bind creates the socket file; chmod sets it to 0600 whatever the umask.
    chmod(path.c_str(), 0600);
}

FakeCardEndpoint::~FakeCardEndpoint() {
    if (fd_ >= 0) close(fd_);
    // Unlinks even after CloseKeepingFile, so the socket file does not outlive the scope.
    unlink(path_.c_str());
}

void FakeCardEndpoint::CloseKeepingFile() {
    close(fd_);
    // The -1 keeps the destructor from closing the descriptor again.
    fd_ = -1;
}

}  // namespace zktest
