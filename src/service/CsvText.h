#pragma once

#include <string>
#include <vector>

namespace zk {

// One CSV line, comma-separated and ended by "\n": a field holding a comma,
// a quote or a line break is quoted, its quotes doubled.
std::string CsvLine(const std::vector<std::string>& fields);

}  // namespace zk
