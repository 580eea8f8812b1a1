/*
 * Runs the whole program. It parses the arguments, resolves the connection settings, and
 * dispatches the chosen command to its function through a table. Stats is handled separately: it
 * gets a session but no connection resolution and no trace. For every other command, when a trace
 * file is named, the process trace ring is started and drained to that file while the command
 * runs, then stopped. Trace failures are reported on the error stream.
 */
#include "cli/Zkctl.h"

#include <ostream>

#include "cli/Commands.h"
#include "cli/OptionGrammar.h"
#include "cli/Session.h"
#include "comm/ProcessTrace.h"
#include "core/PrintableText.h"
#include "trace/TraceFileWriter.h"

namespace zk::cli {
namespace {

using CommandBody = int (*)(Session& session);

struct CommandRow {
    zk::cli::Command Command;
    CommandBody Body;
};

// Stats has no row, since RunZkctl handles it before RunCommand. Any command without a row returns
// kExitUsage.
constexpr CommandRow kCommandRows[] = {
    {Command::Scan, ScanCommand},
    {Command::Info, InfoCommand},
    {Command::ConfigGet, ConfigGetCommand},
    {Command::ConfigSet, ConfigSetCommand},
    {Command::Backup, BackupCommand},
    {Command::Restore, RestoreCommand},
    {Command::Diff, DiffCommand},
    {Command::Watch, WatchCommand},
    {Command::DoutSet, DoutSetCommand},
    {Command::Counters, CounterCommand},
    {Command::CalRecord, CalRecordCommand},
    {Command::CalReport, CalReportCommand},
    {Command::CalVerify, CalVerifyCommand},
    {Command::CalHistory, CalHistoryCommand},
    {Command::Log, LogCommand},
};

int RunCommand(Command command, Session& session) {
    std::string problem;
    // Connection settings are resolved before any command body runs. A failure is reported with
    // the code ResolveConnection returned.
    if (const int code = ResolveConnection(session.Options, session.Data, problem); code != kExitOk)
        return session.Fail(code, problem);
    for (const CommandRow& row : kCommandRows)
        if (row.Command == command) return row.Body(session);
    return kExitUsage;
}

}  // namespace

int RunZkctl(int argc, const char* const* argv, std::ostream& out, std::ostream& err,
             std::istream& in, const StopFlag& stop) {
    Options options;
    const ParsedArguments parsed = ParseArguments(argc, argv, options, out, err);
    // Without a command, the parser's own exit code is returned as is.
    if (!parsed.Command) return parsed.ExitCode;

    if (*parsed.Command == Command::Stats) {
        Session session(out, err, in, stop, options);
        return StatsCommand(session);
    }

    // The trace is drained to its file as the command runs, so a long watch
    // needs no more than a small ring. It outlives the session, whose end
    // closes the connection.
    constexpr std::size_t kTraceRecords = 1 << 16;
    TraceFileWriter trace;
    if (!options.TraceFile.empty()) {
        // The program name is set and the ring started before the writer attaches to
        // ProcessTraceRing.
        SetTraceProgramName("zkctl");
        StartTrace(kTraceRecords);
        std::string reason;
        if (!trace.Start(*ProcessTraceRing(), options.TraceFile, reason)) {
            err << "zkctl: " << PrintableText(reason) << "\n";
            return kExitFile;
        }
    }
    int code = kExitOk;
    {
        Session session(out, err, in, stop, options);
        code = RunCommand(*parsed.Command, session);
    }
    if (!options.TraceFile.empty()) {
        StopTrace();
        if (!trace.Stop()) {
            err << "zkctl: zápis do souboru " << PrintableText(options.TraceFile) << " selhal\n";
            // A failed trace write replaces the command's code with kExitFile. Lost records only
            // produce a warning and keep the command's code.
            return kExitFile;
        }
        if (trace.Lost() > 0)
            err << "zkctl: záznamu komunikace chybí " << trace.Lost() << " výměn\n";
    }
    return code;
}

}  // namespace zk::cli
