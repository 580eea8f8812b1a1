#pragma once

#include <string>
#include <string_view>

namespace zk {

// A text from outside (a module's identification, a backup's fields) made
// safe to show on a terminal or in a window: every character that prints
// stays, every control character (C0, DEL, C1), invisible format character
// (soft hyphen, zero-width characters, bidirectional controls, line and
// paragraph separators, byte order mark) and every byte that is no valid
// UTF-8 is shown as an escape: "\x1B" for a control character or a stray
// byte, "\u202E" for a format character beyond U+00FF.
std::string PrintableText(std::string_view utf8);

}  // namespace zk
