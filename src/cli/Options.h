#pragma once

#include <optional>
#include <string>
#include <vector>

namespace zk::cli {

// cal: the calibration record's options. Numbers with a fraction stay text
// until the command reads them (a point or a comma).
struct CalOptions {
    std::string input;
    std::string range;
    std::string points;
    std::string tolerance;
    std::string guardBand;
    std::optional<unsigned> readings;
    std::string band;
    std::optional<unsigned> readingInterval;
    std::string stableTimeout;  // s
    std::string valuesFile;
    bool skipAdjust = false;
    std::string recordsFolder;
    std::string serial;
    std::optional<std::string> technician, ambient, refMaker, refModel, refSerial, refCertificate,
        refDue, refUncertainty;
    std::string file;  // report, verify: the record; history: the module's folder
    std::string output;
    bool force = false;
};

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
    CalOptions cal;

    // log
    std::string channels = "ain";
    unsigned periodMs = 100;
    bool fastest = false;
    std::string logFile;
    std::string separator = ";";
    unsigned rotateMb = 0;
    bool rotateHourly = false;
    std::optional<unsigned> durationS;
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
    CalRecord,
    CalReport,
    CalVerify,
    CalHistory,
    Stats,
    Log,
};

}  // namespace zk::cli
