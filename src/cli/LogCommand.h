#pragma once

#include <CLI/CLI.hpp>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>

#include "cli/Zkctl.h"

namespace zk {
struct TData;
}

namespace zk::cli {

// What `zkctl log` was asked for.
struct LogCommandOptions {
    std::string channels = "ain";
    unsigned periodMs = 100;
    bool fastest = false;
    std::string file;
    std::string separator = ";";
    unsigned rotateMb = 0;
    bool rotateHourly = false;
    std::optional<unsigned> durationS;
    bool force = false;
};

// The sub-command "log" with its options, under `app`.
CLI::App* AddLogCommand(CLI::App& app, LogCommandOptions& options);

// Checks what can be checked before connecting; empty when all is well,
// else the usage message.
std::string CheckLogOptions(const LogCommandOptions& options);

// Samples the connected module (the record's connection, on a thread of its
// own) into the CSV file until --duration has passed, `stop` is set or the
// file cannot be written. Every sampled row is in the file and the file is
// closed when it returns. Returns the exit code; a failure's message goes
// to `err`.
int RunLog(const LogCommandOptions& options, const TData& data, bool json, std::ostream& out,
           std::ostream& err, const StopFlag& stop);

}  // namespace zk::cli
