#pragma once

#include <memory>
#include <string>

#include "trace/TraceFileWriter.h"

namespace zk {

// The desktop tool's trace: on from start-up in a ring of ZK_TRACE_RECORDS
// records (default 1,000,000), so that the traffic window shows what went
// before it was opened; with ZK_TRACE=FILE also appended to that file as it
// comes, for a field report.
class ProgramTrace {
public:
    // Starts recording; `problem` tells what could not be done (a bad record
    // count, a file that cannot be written), which does not stop the trace.
    ProgramTrace(const char* fileVariable, const char* recordsVariable, std::string& problem);
    ~ProgramTrace();
    ProgramTrace(const ProgramTrace&) = delete;
    ProgramTrace& operator=(const ProgramTrace&) = delete;

    const std::string& File() const { return file_; }

private:
    std::string file_;
    std::unique_ptr<TraceFileWriter> writer_;
};

}  // namespace zk
