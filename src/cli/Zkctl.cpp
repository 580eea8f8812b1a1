#include "cli/Zkctl.h"

#include "cli/Commands.h"
#include "cli/OptionGrammar.h"
#include "cli/Session.h"

namespace zk::cli {
namespace {

using CommandBody = int (*)(Session& session);

struct CommandRow {
    Command command;
    CommandBody body;
};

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

}  // namespace

int RunZkctl(int argc, const char* const* argv, std::ostream& out, std::ostream& err,
             std::istream& in, const StopFlag& stop) {
    Options options;
    const ParsedArguments parsed = ParseArguments(argc, argv, options, out, err);
    if (!parsed.command) return parsed.exitCode;

    Session session(out, err, in, stop, options);
    std::string problem;
    if (const int code = ResolveConnection(options, session.data, problem); code != kExitOk)
        return session.Fail(code, problem);
    for (const CommandRow& row : kCommandRows)
        if (row.command == *parsed.command) return row.body(session);
    return kExitUsage;
}

}  // namespace zk::cli
