#pragma once

// Helpers for tests that load the real driver libraries: the library files,
// pseudo-terminals, stand-in card endpoints. The runtime folder and the
// environment come from tests/support.

#include <dlfcn.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace zktest {

// The seven library prefixes, in interface-kind order.
inline const std::vector<std::string> kDriverNames = {"ZKCOM",  "ZK9040", "ZK9030", "ZK9020",
                                                      "ZK9010", "ZKMCOM", "ZK9050U"};

std::string DriverFolder();
std::string DriverPath(const std::string& name);  // ".../ZKCOM.DLL"

// dlopen of one library, closed again at the end of the scope.
class LoadedDriver {
public:
    explicit LoadedDriver(const std::string& name);
    ~LoadedDriver();
    LoadedDriver(const LoadedDriver&) = delete;
    LoadedDriver& operator=(const LoadedDriver&) = delete;

    bool Loaded() const { return handle_ != nullptr; }
    void* Symbol(const std::string& entry) const;  // "<name>_<entry>"

    template <typename Fn>
    Fn Entry(const std::string& entry) const {
        return reinterpret_cast<Fn>(Symbol(entry));
    }

private:
    std::string name_;
    void* handle_;
};

// Names of the defined symbols in the dynamic symbol table of an ELF file.
std::set<std::string> ExportedSymbols(const std::string& path);

// A pseudo-terminal; the test plays the far end on the master.
class Pty {
public:
    Pty();
    ~Pty();
    Pty(const Pty&) = delete;
    Pty& operator=(const Pty&) = delete;

    int Master() const { return master_; }
    const std::string& SlavePath() const { return slavePath_; }

    // Reads exactly `count` bytes from the master; fewer when `timeoutMs` passes.
    std::vector<std::uint8_t> Read(std::size_t count, int timeoutMs) const;
    void Write(const std::vector<std::uint8_t>& bytes) const;
    // True when nothing arrives on the master within `timeoutMs`.
    bool Quiet(int timeoutMs) const;
    // True once what the master wrote can be read on the slave side.
    bool SlaveHasInput(int timeoutMs) const;

private:
    int master_;
    int slaveKeeper_;  // keeps the line up while the library opens and closes it
    std::string slavePath_;
};

// A local datagram socket bound at `path` (mode 0600), standing in for a
// card endpoint.
class FakeCardEndpoint {
public:
    explicit FakeCardEndpoint(const std::string& path);
    ~FakeCardEndpoint();
    FakeCardEndpoint(const FakeCardEndpoint&) = delete;
    FakeCardEndpoint& operator=(const FakeCardEndpoint&) = delete;

    // Closes the socket and leaves its file behind, as a crashed server would.
    void CloseKeepingFile();

private:
    std::string path_;
    int fd_;
};

}  // namespace zktest
