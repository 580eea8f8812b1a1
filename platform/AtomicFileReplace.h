#pragma once

#include <string>
#include <string_view>

namespace zkplatform {

// What an atomic write reports: 0, the errno of the step that failed, or
// kNotRegularFile when the name to be replaced is no regular file.
inline constexpr int kNotRegularFile = -1;

enum class ExistingName {
    Replace,  // a regular file at the name is replaced
    Keep,     // anything at the name (a file, a link, even a dangling one) stays: EEXIST
};

// Writes `bytes` to `path` in one step, so that a crash or a full disk leaves
// either the old state or the new file, never a truncated one: a temporary
// file with an unpredictable name is created exclusively in the same folder
// (a link planted there is never followed), written, flushed to disk and
// renamed to `path`; then the folder is flushed.
//
// Replace: an existing `path` must be a regular file (not a link, not a
// device); the new file keeps its mode and, where the process may set it, its
// owner and group. Keep: the rename never replaces what appears at the name
// meanwhile. A new file gets mode 0644. On failure nothing at `path` changes.
int WriteFileAtomically(const std::string& path, std::string_view bytes, ExistingName existing);

// WriteFileAtomically with Replace; false with a reason ("<path>: <why>").
bool ReplaceFileAtomically(const std::string& path, std::string_view bytes, std::string& reason);

}  // namespace zkplatform
