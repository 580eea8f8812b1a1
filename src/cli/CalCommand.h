#pragma once

#include <CLI/CLI.hpp>
#include <iosfwd>
#include <optional>
#include <string>

#include "service/ModuleSnapshot.h"

namespace zk {
class ModuleLink;
struct TData;
}  // namespace zk

namespace zk::cli {

// zkctl cal: the calibration record at the terminal.
//   record AINn RANGE   as found, adjustment, as left; saves the record
//   report RECORD.json  its PDF certificate
//   verify RECORD.json  its SHA-256
//   history [FOLDER]    the drift table of a module's records
struct CalOptions {
    CLI::App* record = nullptr;
    CLI::App* report = nullptr;
    CLI::App* verify = nullptr;
    CLI::App* history = nullptr;

    std::string input;
    std::string range;
    std::string points;
    std::optional<double> tolerance;
    std::optional<double> guardBand;
    std::optional<unsigned> readings;
    std::optional<double> band;
    std::optional<unsigned> readingInterval;
    std::optional<double> stableTimeout;  // s
    std::string valuesFile;
    bool skipAdjust = false;
    std::string recordsFolder;
    std::string serial;
    std::optional<std::string> technician, ambient, refMaker, refModel, refSerial, refCertificate,
        refDue, refUncertainty;

    std::string file;
    std::string output;
    bool force = false;
};

// Adds "cal" and its sub-commands.
void AddCalCommands(CLI::App& app, CalOptions& options);
bool CalChosen(const CalOptions& options);

// What `cal` takes of zkctl's run: its streams, its settings and connection,
// and its way of failing.
class CalRun {
public:
    virtual ~CalRun() = default;
    virtual std::ostream& Out() = 0;
    virtual std::ostream& Err() = 0;
    virtual std::istream& In() = 0;
    virtual bool Stopping() const = 0;
    virtual bool Json() const = 0;
    // The record read from the settings, connected once Connect() succeeded.
    virtual const TData& Data() const = 0;
    virtual int Connect() = 0;
    virtual ModuleLink& Link() = 0;
    // One line "zkctl: <message>" on the error stream; returns `code`.
    virtual int Fail(int code, const std::string& message) = 0;
    virtual int FailService(const ServiceResult& result, const std::string& what) = 0;
};

int RunCal(CalRun& run, const CalOptions& options);

}  // namespace zk::cli
