#pragma once

#include <string>
#include <string_view>

namespace zkplatform {

// Replaces the file at `path` with `bytes` in one step, so that a crash or a
// full disk leaves either the old file or the new one, never a truncated one:
// a temporary file with an unpredictable name is created exclusively in the
// same folder (a link planted there is never followed), written, flushed to
// disk and renamed over `path`; then the folder is flushed.
//
// An existing `path` must be a regular file (not a link, not a device); the
// new file keeps its mode and, where the process may set it, its owner and
// group. A new file gets mode 0644. False with a reason ("<path>: <why>") on
// failure; the old file is then left as it was.
bool ReplaceFileAtomically(const std::string& path, std::string_view bytes, std::string& reason);

}  // namespace zkplatform
