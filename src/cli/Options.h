#pragma once

#include <optional>
#include <string>
#include <vector>

namespace zk::cli {

// What the command line asked for.
struct Options {
    std::string settingsFolder;
    std::string interfaceName;
    std::string port;
    std::string ip;
    std::optional<unsigned> udpPort;
    std::optional<unsigned> address;
    std::optional<unsigned> speed;
    std::string parity;
    std::optional<unsigned> timeout;
    unsigned retries = 2;
    bool json = false;
    std::string traceFile;

    unsigned scanFrom = 0;
    unsigned scanTo = 255;
    bool allSpeeds = false;
    bool csv = false;
    std::vector<std::string> files;
    bool force = false;
    bool addressAndSpeed = false;
    std::string undo;
    bool dryRun = false;
    bool confirm = false;
    std::string watched;
    unsigned interval = 100;
    std::optional<unsigned> count;
    std::vector<std::string> values;
    std::string action;
};

// The sub-command to run.
enum class Command {
    Scan,
    Info,
    ConfigGet,
    ConfigSet,
    Backup,
    Restore,
    Diff,
    Watch,
    DoutSet,
    Counters,
    Stats,
};

}  // namespace zk::cli
