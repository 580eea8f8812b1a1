#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ConfigMemory.h"
#include "zksim/Simulator.h"

namespace zksim {

// One module's configuration memory as kept between runs, keyed by the
// address the module was declared with (ModuleSpec::address) and its model.
struct StoredModule {
    std::uint8_t DeclaredAddress;
    zksim::Model Model;
    ConfigMemory Config;
};

enum class StateLoad { Missing, Loaded, Corrupt };

// Text file: "zkmodsim-state 1", per module "module <address> <4410|4411|4412>"
// and 36 lines "page <n> <512 hex digits>", then "end". Anything else (also
// a link, a device or a pipe), or a file above a few megabytes, is Corrupt
// and `modules` stays empty.
StateLoad LoadStateFile(const std::string& path, std::vector<StoredModule>& modules,
                        std::string& reason);

// Replaces `path` atomically (AtomicFileReplace.h): only a regular file, whose
// owner and mode it keeps.
bool SaveStateFile(const std::string& path, const std::vector<StoredModule>& modules,
                   std::string& reason);

}  // namespace zksim
