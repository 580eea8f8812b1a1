#pragma once

#include <ostream>

namespace zk::gate {

// zkgate's exit codes; the service manager is told not to restart after
// 2-4, which another start would only repeat.
enum ExitCode : int {
    kExitOk = 0,         // stopped by SIGTERM or SIGINT
    kExitConfig = 2,     // usage, or the configuration refused
    kExitLineTaken = 3,  // a serial line of the configuration is polled by another gateway
    kExitIdTaken = 4,    // another gateway connected to the broker with the same id
};

// The whole program: reads the configuration, runs the gateway until
// SIGTERM/SIGINT, reloads the configuration on SIGHUP. SIGTERM, SIGINT and
// SIGHUP must be blocked in every thread before it is called (main does).
int RunZkgate(int argc, const char* const* argv, std::ostream& out, std::ostream& err);

}  // namespace zk::gate
