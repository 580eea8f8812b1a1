/*
 * Runs one command's session: it connects, reports failures and warnings as single prefixed lines
 * on the error stream, and maps service results to exit codes. It also adds the retry count to
 * JSON results, sleeps in a way a stop can interrupt, and asks yes/no questions. Output is flushed
 * before every error line, so results and messages stay in order when both go to one terminal.
 */
#include "cli/Session.h"

#include <unistd.h>

#include <iostream>
#include <thread>

#include "service/ModuleSnapshot.h"

namespace zk::cli {

int Session::Connect() {
    std::string problem;
    const int code = connection_.Open(problem);
    // Any code other than kExitOk goes through Fail, so the caller gets Open's code and the
    // problem text appears on standard error.
    return code == kExitOk ? kExitOk : Fail(code, problem);
}

int Session::Fail(int code, const std::string& message) {
    Output.Flush();
    err_ << "zkctl: " << message;
    if (Retries() != 0) err_ << " (opakováno výměn: " << Retries() << ")";
    err_ << "\n";
    err_.flush();
    return code;
}

void Session::Warn(const std::string& message) {
    Output.Flush();
    err_ << "zkctl: " << message << "\n";
    err_.flush();
}

int Session::FailService(const ServiceResult& result, const std::string& what,
                         const std::string& tail) {
    // The cell name is added when a cell is set. For Mismatch it is added even when the cell is 0.
    const std::string cell = result.Cell != 0 || result.Error == ServiceError::Mismatch
                                 ? " (" + CellName(result.Cell) + ")"
                                 : std::string();
    switch (result.Error) {
        case ServiceError::None:
            return kExitOk;
        case ServiceError::Stopped:
            return Fail(kExitStopped, what + ": zastaveno" + cell + tail);
        case ServiceError::NoReply:
            return Fail(kExitNoReply, what + ": " + result.Text + cell + tail);
        case ServiceError::WriteFailed:
            return Fail(kExitWrite, what + ": " + result.Text + cell + tail);
        case ServiceError::Mismatch:
            return Fail(kExitMismatch, what + ": " + result.Text + cell + tail);
        case ServiceError::WrongModel:
            return Fail(kExitWrite, what + ": " + result.Text + tail);
        case ServiceError::File:
            return Fail(kExitFile, result.Text + tail);
    }
    // Reached only for an Error value that none of the cases above covers.
    return kExitUsage;
}

void Session::PrintJson(Json json) {
    // The retry count is added only to JSON objects, and only once connected. Arrays, and results
    // printed before connecting, are printed unchanged.
    if (json.is_object() && connection_.IsOpen()) json["retries"] = Retries();
    Output.Document(json);
}

bool Session::Pause(std::chrono::milliseconds time) {
    using Clock = std::chrono::steady_clock;
    const auto until = Clock::now() + time;
    while (!Stopping()) {
        const auto left = until - Clock::now();
        if (left <= Clock::duration::zero()) return true;
        // Sleeps in slices of at most 20 ms, so a stop is seen within about that time. For
        // example, a 50 ms pause sleeps 20, 20 and then 10 ms.
        std::this_thread::sleep_for(std::min<Clock::duration>(left, std::chrono::milliseconds(20)));
    }
    return false;
}

TerminalProgress Session::Progress() const {
    // Progress is drawn only when err_ is std::cerr itself and its descriptor is a terminal. Any
    // other stream, such as a string stream, gets none.
    return TerminalProgress(stop_, &err_ == &std::cerr && isatty(STDERR_FILENO) == 1);
}

bool Session::Confirmed(const std::string& question) {
    err_ << question << std::flush;
    std::string answer;
    std::getline(in_, answer);
    // Only these exact answers count as yes. Anything else, including an empty line or the end of
    // input, is no.
    return answer == "a" || answer == "A" || answer == "ano" || answer == "y" || answer == "yes";
}

}  // namespace zk::cli
