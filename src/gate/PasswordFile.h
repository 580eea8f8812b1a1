#pragma once

#include <string>

namespace zk::gate {

// Reads the broker password: the file's first line, without its line break.
// A file that its group or others may read or write is refused, as is an
// empty one. On failure `error` says why (never what the file holds).
bool ReadPasswordFile(const std::string& path, std::string& password, std::string& error);

}  // namespace zk::gate
