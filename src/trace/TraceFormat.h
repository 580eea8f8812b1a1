#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "comm/TraceRecord.h"

namespace zk {

// The trace file: JSON Lines, one record per line (README, "Trace file").

// "open", "configure", "exchange", "close".
std::string_view OperationName(TraceOperation operation);
std::optional<TraceOperation> OperationOfName(std::string_view name);

// Appends one record as a JSON line, its newline included.
void AppendJsonLine(const TraceRecord& record, std::string& out);

// The CSV header line and one record as a CSV line (comma-separated, texts
// quoted, bytes as hex), newlines included.
std::string_view CsvHeader();
void AppendCsvLine(const TraceRecord& record, std::string& out);

// Bytes as upper-case hex pairs separated by blanks ("01 03 00 00").
std::string HexBytes(const std::uint8_t* bytes, std::size_t count);

}  // namespace zk
