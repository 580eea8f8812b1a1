// Texts from a module or a backup file are shown escaped where they would
// act on a terminal or vanish in a window.
#include <gtest/gtest.h>

#include "core/PrintableText.h"

namespace zk {
namespace {

TEST(PrintableText, ControlAndInvisibleCharactersAreEscapedEverythingElseStays) {
    struct Case {
        const char* What;
        std::string Text;
        std::string Shown;
    };
    const Case cases[] = {
        {"plain", "ZK-4411  v.1.03", "ZK-4411  v.1.03"},
        {"Czech and other letters", "žluťoučký kůň €", "žluťoučký kůň €"},
        {"no-break space prints", "1\u00A003", "1\u00A003"},
        {"clear screen", "\x1B[2J", "\\x1B[2J"},
        {"line breaks and tab", "a\tb\nc\r", "a\\x09b\\x0Ac\\x0D"},
        {"NUL", std::string("a\0b", 3), "a\\x00b"},
        {"DEL", "\x7F", "\\x7F"},
        {"C1 control (an undefined Windows-1250 byte)", "\xC2\x81\xC2\x9B", "\\x81\\x9B"},
        {"soft hyphen", "1\u00AD03", "1\\xAD03"},
        {"right-to-left override", "\u202E30.1", "\\u202E30.1"},
        {"zero-width space and byte order mark", "\u200B\uFEFF", "\\u200B\\uFEFF"},
        {"line separator", "a\u2028b", "a\\u2028b"},
        {"stray bytes", "\xFF\xFE", "\\xFF\\xFE"},
        {"overlong slash", "\xC0\xAF", "\\xC0\\xAF"},
        {"cut sequence", "x\xE2\x82", "x\\xE2\\x82"},
        {"surrogate", "\xED\xA0\x80", "\\xED\\xA0\\x80"},
    };
    // Each case's label is shown on failure.
    for (const Case& c : cases) EXPECT_EQ(PrintableText(c.Text), c.Shown) << c.What;
}

}  // namespace
}  // namespace zk
