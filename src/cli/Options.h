#pragma once

#include <optional>
#include <string>
#include <vector>

namespace zk::cli {

// cal: the calibration record's options. Numbers with a fraction stay text
// until the command reads them (a point or a comma).
struct CalOptions {
    std::string Input;
    std::string Range;
    std::string Points;
    std::string Tolerance;
    std::string GuardBand;
    std::optional<unsigned> Readings;
    std::string Band;
    std::optional<unsigned> ReadingInterval;
    std::string StableTimeout;  // s
    std::string ValuesFile;
    bool SkipAdjust = false;
    std::string RecordsFolder;
    std::string Serial;
    std::optional<std::string> Technician, Ambient, RefMaker, RefModel, RefSerial, RefCertificate,
        RefDue, RefUncertainty;
    std::string File;  // report, verify: the record; history: the module's folder
    std::string Output;
    bool Force = false;
};

// What the command line asked for.
struct Options {
    std::string SettingsFolder;
    std::string InterfaceName;
    std::string Port;
    std::string Ip;
    std::optional<unsigned> UdpPort;
    std::optional<unsigned> Address;
    std::optional<unsigned> Speed;
    std::string Parity;
    std::optional<unsigned> Timeout;
    unsigned Retries = 2;
    bool Json = false;
    std::string TraceFile;

    unsigned ScanFrom = 0;
    unsigned ScanTo = 255;
    bool AllSpeeds = false;
    bool Csv = false;
    std::vector<std::string> Files;
    bool Force = false;
    bool AddressAndSpeed = false;
    std::string Undo;
    bool DryRun = false;
    bool Confirm = false;
    std::string Watched;
    unsigned Interval = 100;
    std::optional<unsigned> Count;
    std::vector<std::string> Values;
    std::string Action;
    CalOptions Cal;

    // log
    std::string Channels = "ain";
    unsigned PeriodMs = 100;
    bool Fastest = false;
    std::string LogFile;
    std::string Separator = ";";
    unsigned RotateMb = 0;
    bool RotateHourly = false;
    std::optional<unsigned> DurationS;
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
