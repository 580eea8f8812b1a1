#pragma once

#include <cstddef>
#include <istream>
#include <string>
#include <vector>

#include "comm/TraceRecord.h"

namespace zk {

// A line of a trace file that was not taken, and why.
struct TraceLineError {
    std::size_t Line = 0;  // from 1
    std::string Reason;
};

struct TraceFileContents {
    std::vector<TraceRecord> Records;
    std::vector<TraceLineError> Errors;
};

// Reads a trace file in the form AppendJsonLine writes. A damaged line is
// refused with its number and the reason; every other line is kept. Empty
// lines are skipped.
TraceFileContents ReadTrace(std::istream& in);

// One line; empty reason on success.
bool ParseTraceLine(const std::string& line, TraceRecord& record, std::string& reason);

}  // namespace zk
