#pragma once

#include <string>
#include <string_view>

namespace zk {

// Conversion between UTF-8 (inside the program) and Windows-1250 (driver
// texts, settings file).
//
// The five bytes that Windows-1250 leaves undefined (0x81, 0x83, 0x88, 0x90,
// 0x98) map to the C1 controls of the same number, so any byte string makes a
// lossless round trip through UTF-8.

inline constexpr char kUnmappableReplacement = '?';

// Each character without a Windows-1250 code, and each invalid UTF-8 sequence,
// becomes one '?'; everything else converts unchanged.
std::string Utf8ToWin1250(std::string_view utf8);

std::string Win1250ToUtf8(std::string_view win1250);

}  // namespace zk
