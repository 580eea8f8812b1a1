#pragma once

#include <string_view>

namespace zk {

// A copy of `text` that lives as long as the process; equal texts give the
// same pointer. For the few distinct texts of a trace (code texts, callers,
// lines), never for per-record data.
const char* InternText(std::string_view text);

}  // namespace zk
