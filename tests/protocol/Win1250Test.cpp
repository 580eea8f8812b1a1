#include <gtest/gtest.h>

#include <string>

#include "protocol/Win1250.h"

namespace zk {
namespace {

TEST(Win1250Test, EveryByteRoundTrips) {
    std::string all;
    for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
    EXPECT_EQ(Utf8ToWin1250(Win1250ToUtf8(all)), all);
}

TEST(Win1250Test, CzechLettersBothWays) {
    const std::string utf8 = "Připojení Řadič žluťoučký kůň";
    const std::string cp = Utf8ToWin1250(utf8);
    EXPECT_EQ(cp.size(), 29u);  // one byte per character
    EXPECT_EQ(static_cast<unsigned char>(cp[1]), 0xF8);  // ř
    EXPECT_EQ(Win1250ToUtf8(cp), utf8);
}

TEST(Win1250Test, UnmappableCharacterBecomesOneQuestionMark) {
    // Cyrillic, CJK, an emoji: no Windows-1250 code; the rest stays intact.
    EXPECT_EQ(Utf8ToWin1250("a\u0416b\u4E2Dc\U0001F600d"), "a?b?c?d");
}

TEST(Win1250Test, InvalidUtf8NeverCrashesOrEatsText) {
    const std::string broken[] = {"ab\xC3", "\xFF\xFEok", "x\xE2\x82y", "\xED\xA0\x80z"};
    const std::string expected[] = {"ab?", "??ok", "x??y", "???z"};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(Utf8ToWin1250(broken[i]), expected[i]) << i;
}

}  // namespace
}  // namespace zk
