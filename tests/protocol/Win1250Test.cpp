/*
 * Tests the Windows-1250 codec in both directions against glibc's iconv CP1250 converter: all 256
 * bytes when decoding, every basic-plane character when encoding, then a whole round trip, Czech
 * letters, unmappable characters and malformed UTF-8. The iconv wrapper does one conversion per
 * call and reports a character it cannot map as an empty result, which the tests compare with the
 * codec's C1 controls and replacement byte.
 */
#include <gtest/gtest.h>
#include <iconv.h>

#include <cerrno>
#include <optional>
#include <set>
#include <string>

#include "protocol/Win1250.h"

namespace zk {
namespace {

// The C library's converter, as an independent table to check ours against.
class Iconv {
public:
    Iconv(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~Iconv() {
        if (Usable()) iconv_close(cd_);
    }
    Iconv(const Iconv&) = delete;
    Iconv& operator=(const Iconv&) = delete;

    // iconv_open signals failure by returning (iconv_t)-1.
    bool Usable() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

    // Empty when the converter has no mapping for the text.
    std::optional<std::string> Convert(std::string text) {
        // Resetting the conversion state first keeps one call from affecting the next.
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        // At most three input bytes are converted per call here, so 16 bytes of output cannot run
        // out.
        char out[16];
        char* in = text.data();
        std::size_t inLeft = text.size();
        char* outAt = out;
        std::size_t outLeft = sizeof out;
        if (iconv(cd_, &in, &inLeft, &outAt, &outLeft) == static_cast<std::size_t>(-1)) {
            // Any other errno, such as E2BIG or EINVAL for a cut input, would mean the test itself
            // is wrong, so only EILSEQ counts as an unmapped character.
            EXPECT_EQ(errno, EILSEQ) << "only an unmapped character may fail";
            return std::nullopt;
        }
        return std::string(out, static_cast<std::size_t>(outAt - out));
    }

private:
    iconv_t cd_;
};

// Encodes code points up to U+FFFF as one to three UTF-8 bytes, for example U+0159 as C5 99;
// larger values are not handled, so callers stay below 0x10000.
std::string Utf8Of(char32_t cp) {
    std::string out;
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
    return out;
}

// The bytes Windows-1250 leaves undefined; the codec gives them the C1
// controls of the same number.
const std::set<unsigned> kUndefinedBytes = {0x81, 0x83, 0x88, 0x90, 0x98};

TEST(Win1250Test, EveryByteAsTheCLibraryDecodesIt) {
    Iconv decoder("UTF-8", "CP1250");
    ASSERT_TRUE(decoder.Usable()) << "glibc's CP1250 converter";
    std::set<unsigned> unmapped;
    for (unsigned b = 0; b < 256; ++b) {
        const std::string byte(1, static_cast<char>(b));
        const std::optional<std::string> expected = decoder.Convert(byte);
        // A byte that iconv cannot decode must come out as the C1 control of the same number, and
        // it is collected for comparison with kUndefinedBytes.
        if (!expected) {
            unmapped.insert(b);
            EXPECT_EQ(Win1250ToUtf8(byte), Utf8Of(b)) << "C1 control for byte " << b;
            continue;
        }
        EXPECT_EQ(Win1250ToUtf8(byte), *expected) << "byte " << b;
        // Every byte that iconv decodes must also encode back to itself.
        EXPECT_EQ(Utf8ToWin1250(*expected), byte) << "byte " << b;
    }
    EXPECT_EQ(unmapped, kUndefinedBytes);
}

TEST(Win1250Test, EveryBasicPlaneCharacterAsTheCLibraryEncodesIt) {
    Iconv encoder("CP1250", "UTF-8");
    ASSERT_TRUE(encoder.Usable()) << "glibc's CP1250 converter";
    for (char32_t cp = 0; cp < 0x10000; ++cp) {
        // Utf8Of would turn a surrogate into a sequence that is not valid UTF-8.
        if (cp >= 0xD800 && cp <= 0xDFFF) continue;  // no characters
        const std::string utf8 = Utf8Of(cp);
        std::string expected =
            encoder.Convert(utf8).value_or(std::string(1, kUnmappableReplacement));
        // The five C1 code points that the decoder produces for undefined bytes must encode back
        // to those bytes, although iconv has no mapping for them.
        if (kUndefinedBytes.contains(static_cast<unsigned>(cp)))
            expected = std::string(1, static_cast<char>(cp));
        // ASSERT stops at the first mismatch, so one fault does not report thousands of failures.
        ASSERT_EQ(Utf8ToWin1250(utf8), expected) << "U+" << std::hex << static_cast<unsigned>(cp);
    }
}

TEST(Win1250Test, EveryByteRoundTrips) {
    std::string all;
    for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
    // The whole byte range, NUL included, must survive decoding and encoding unchanged.
    EXPECT_EQ(Utf8ToWin1250(Win1250ToUtf8(all)), all);
}

TEST(Win1250Test, CzechLettersBothWays) {
    const std::string utf8 = "Připojení Řadič žluťoučký kůň";
    const std::string cp = Utf8ToWin1250(utf8);
    EXPECT_EQ(cp.size(), 29u);                           // one byte per character
    EXPECT_EQ(static_cast<unsigned char>(cp[1]), 0xF8);  // ř
    EXPECT_EQ(Win1250ToUtf8(cp), utf8);
}

// One '?' stands for a whole character, however many UTF-8 bytes it takes, four for the emoji.
TEST(Win1250Test, UnmappableCharacterBecomesOneQuestionMark) {
    // Cyrillic, CJK, an emoji: no Windows-1250 code; the rest stays intact.
    EXPECT_EQ(Utf8ToWin1250("a\u0416b\u4E2Dc\U0001F600d"), "a?b?c?d");
}

TEST(Win1250Test, InvalidUtf8NeverCrashesOrEatsText) {
    // Each byte of an invalid sequence is one '?': a cut sequence, stray bytes,
    // a surrogate, an overlong '/' (C0 AF).
    const std::string broken[] = {"ab\xC3", "\xFF\xFEok", "x\xE2\x82y", "\xED\xA0\x80z",
                                  "a\xC0\xAF"
                                  "b"};
    const std::string expected[] = {"ab?", "??ok", "x??y", "???z", "a??b"};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(Utf8ToWin1250(broken[i]), expected[i]) << i;
}

}  // namespace
}  // namespace zk
