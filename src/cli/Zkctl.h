#pragma once

#include <csignal>
#include <iosfwd>

namespace zk::cli {

// zkctl's exit codes; scripts tell the failures apart by them.
enum ExitCode : int {
    kExitOk = 0,
    kExitDifferences = 1,  // diff: the two sides differ
    kExitUsage = 2,        // unknown option or sub-command, a value out of range
    kExitConnection = 3,   // the interface's library cannot be loaded, opened or set up
    kExitNoReply = 4,   // the module did not answer (identification or a read), a search found none
    kExitWrite = 5,     // a write failed or was refused (a value the module does not take, another
                        // model's backup)
    kExitMismatch = 6,  // a byte read back differs from the one written
    kExitFile = 7,      // a file cannot be read or written, or is damaged
    kExitOutOfTolerance = 8,  // cal record: the input as left is out of tolerance (record saved)
    kExitUnstable = 9,        // cal record: a reading did not settle within its time
    kExitStopped = 130,       // Ctrl-C stopped a search, backup or restore
};

// Set (by a signal handler) to end `watch` and stop a search, backup or
// restore after the exchange under way.
using StopFlag = volatile std::sig_atomic_t;

// The whole program: parses the arguments, runs the sub-command and returns
// its exit code. Results go to `out`, every failure as one line to `err`;
// `in` is read only when asked to confirm.
int RunZkctl(int argc, const char* const* argv, std::ostream& out, std::ostream& err,
             std::istream& in, const StopFlag& stop);

}  // namespace zk::cli
