#pragma once

#include <string>
#include <vector>

namespace zk::cli {

class Session;

// The sub-commands, each returning zkctl's exit code.

int ScanCommand(Session& session);        // scan
int InfoCommand(Session& session);        // info
int ConfigGetCommand(Session& session);   // config get
int ConfigSetCommand(Session& session);   // config set
int BackupCommand(Session& session);      // backup
int RestoreCommand(Session& session);     // restore
int DiffCommand(Session& session);        // diff
int WatchCommand(Session& session);       // watch
std::vector<std::string> WatchedNames();  // what watch can watch
int DoutSetCommand(Session& session);     // dout set
int CounterCommand(Session& session);     // cnt
int CalRecordCommand(Session& session);   // cal record
int CalReportCommand(Session& session);   // cal report
int CalVerifyCommand(Session& session);   // cal verify
int CalHistoryCommand(Session& session);  // cal history
int StatsCommand(Session& session);       // stats (no connection)
int LogCommand(Session& session);         // log

}  // namespace zk::cli
