#pragma once

#include <chrono>
#include <iosfwd>
#include <string>

#include "cli/Connection.h"
#include "cli/Options.h"
#include "cli/Output.h"
#include "cli/Progress.h"
#include "cli/Zkctl.h"
#include "core/TData.h"
#include "service/ModuleSnapshot.h"

namespace zk::cli {

// One run of zkctl: what the command line asked for, the connection's record
// and the connection, the output, and failures as one line on standard error.
class Session {
public:
    Session(std::ostream& out, std::ostream& err, std::istream& in, const StopFlag& stop,
            const Options& asked)
        : Options(asked), Output(out, FormatOf(asked)), err_(err), in_(in), stop_(stop) {}

    // kExitOk, or the failure reported.
    int Connect();
    ModuleLink& Link() { return connection_.Link(); }

    // The message on standard error, with the exchanges tried again when
    // there were any; returns the code.
    int Fail(int code, const std::string& message);
    // A line on standard error that ends nothing.
    void Warn(const std::string& message);
    // A service failure's code and message: `what` failed, `tail` follows the
    // message (what was done before the failure).
    int FailService(const ServiceResult& result, const std::string& what,
                    const std::string& tail = {});

    // A whole result as JSON, with the exchanges tried again once connected.
    void PrintJson(Json json);
    // After a text result: the exchanges tried again, when there were any.
    void PrintRetries() { Output.RetriesLine(Retries()); }
    unsigned Retries() const { return connection_.Retries(); }

    bool Stopping() const { return stop_ != 0; }
    // Sleeps, waking for a stop; false once one is asked for.
    bool Pause(std::chrono::milliseconds time);
    // Progress on the terminal when standard error is one.
    TerminalProgress Progress() const;
    // Asks on standard error, reads the answer; whether it is yes.
    bool Confirmed(const std::string& question);
    // Prompts and notes on standard error, answers from standard input.
    std::ostream& Err() { return err_; }
    std::istream& In() { return in_; }

    const zk::cli::Options& Options;
    TData Data;
    zk::cli::Output Output;

private:
    std::ostream& err_;
    std::istream& in_;
    const StopFlag& stop_;
    ModuleConnection connection_{Data, Options};
};

}  // namespace zk::cli
