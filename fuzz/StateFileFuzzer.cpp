// The simulator's state file loader on any file. A file it loads must save
// and load again to the same modules; one it refuses must leave no module and
// say why.

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "FuzzFolder.h"
#include "StateFile.h"

namespace {

// Where the loaded modules are saved again.
const std::string& SaveFolder() {
    static const zkfuzz::FuzzFolder folder("zk-fuzz-state");
    return folder.Path();
}

bool Same(const std::vector<zksim::StoredModule>& a, const std::vector<zksim::StoredModule>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const auto& x, const auto& y) {
        return x.DeclaredAddress == y.DeclaredAddress && x.Model == y.Model &&
               std::ranges::equal(x.Config.Bytes(), y.Config.Bytes());
    });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The file lives in memory; the loader opens it by its /proc name.
    const int fd = memfd_create("state", MFD_CLOEXEC);
    if (fd < 0) std::abort();
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = write(fd, data + done, size - done);
        if (n <= 0) std::abort();
        done += static_cast<std::size_t>(n);
    }
    const std::string path = "/proc/self/fd/" + std::to_string(fd);

    std::vector<zksim::StoredModule> modules;
    std::string reason;
    const zksim::StateLoad load = zksim::LoadStateFile(path, modules, reason);
    close(fd);
    if (load != zksim::StateLoad::Loaded) {
        if (!modules.empty() || (load == zksim::StateLoad::Corrupt && reason.empty())) std::abort();
        return 0;
    }

    const std::string copy = SaveFolder() + "/state";
    if (!zksim::SaveStateFile(copy, modules, reason)) std::abort();
    std::vector<zksim::StoredModule> again;
    if (zksim::LoadStateFile(copy, again, reason) != zksim::StateLoad::Loaded ||
        !Same(modules, again))
        std::abort();
    return 0;
}
