/*
 * Checks the number readers in core/NumberText against tables of input texts, each row checked in
 * a loop that puts the input into the failure message. The tables cover signs, leading blanks, the
 * `$` and `0x` hexadecimal prefixes and the 32-bit range, and also cutting a value to its low byte
 * or word and reading an ISA base address. The last test gives every reader the same
 * function-pointer type. Each result is turned into text with std::to_chars, so integer and
 * floating results compare as strings, and a null expected value means the text must be refused.
 */
#include <gtest/gtest.h>

#include <charconv>
#include <optional>
#include <string>

#include "core/NumberText.h"
#include "protocol/NumberSyntax.h"

namespace zk {
namespace {

// A refused text gives an empty optional, so refusals are written as {} in the expected column.
// Leading blanks are taken, but anything after the digits ("12abc", "1.5") or a sign with no
// digits is refused.
TEST(NumberTextTest, ParseInteger) {
    struct Case {
        const char* Text;
        std::optional<std::int32_t> Expected;
    };
    const Case cases[] = {
        {"300", 300},
        {"-1", -1},
        {"+7", 7},
        {"  42", 42},
        {"$1F", 31},
        {"0x1f", 31},
        {"abc", {}},
        {"", {}},
        {" ", {}},
        {"12abc", {}},
        {"1.5", {}},
        {"-", {}},
        {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"2147483648", {}},
        {"99999999999999999999", {}},
    };
    // The text goes to the message after the check so a failing row names its input.
    for (const auto& c : cases) EXPECT_EQ(ParseInteger(c.Text), c.Expected) << c.Text;
}

// The worked numbers are these: 300 keeps its low 8 bits, 300 - 256 = 44. -1 is all ones, so its
// low byte is 255. 70000 cut to 16 bits is 70000 - 65536 = 4464.
TEST(NumberTextTest, AddressFieldRule) {
    // The connection window's address: integer or 0, cut to 8 bits.
    EXPECT_EQ(LowByteOf(IntegerOr("300", 0)), 44);
    // "abc" is refused, so IntegerOr yields its fallback 0, and the low byte of 0 is 0.
    EXPECT_EQ(LowByteOf(IntegerOr("abc", 0)), 0);
    EXPECT_EQ(LowByteOf(IntegerOr("-1", 0)), 255);
    // 70000 parses, so the fallback 1 plays no part here.
    EXPECT_EQ(LowWordOf(IntegerOr("70000", 1)), 70000 - 65536);
}

// A refused text gives 0x300. Characters are counted, not bytes, so a two-byte UTF-8 letter counts
// once. Three hexadecimal characters are taken. With four characters, only the first three are
// read, and the fourth is not checked. Five characters, a sign, a prefix or a non-hex digit among
// the first three are refused.
TEST(NumberTextTest, IsaBaseField) {
    struct Case {
        const char* Text;
        std::uint16_t Base;
    };
    const Case cases[] = {
        {"2a0h", 0x2A0},  {"300", 0x300},   // three characters
        {"02a0h", 0x300},                   // five characters
        {"2g0h", 0x300},                    // not hexadecimal
        {"2A0x", 0x2A0},                    // the fourth character is ignored
        {"0x1h", 0x300},                    // a prefix is no digit
        {"+2ah", 0x300},  {"2a0č", 0x2A0},  // four characters in five bytes
        {"2ač", 0x300},                     // three characters in four bytes
        {"2ač0", 0x300},                    // the third character is no digit
        {"", 0x300},
    };
    // Each case's text is shown on failure.
    for (const Case& c : cases) EXPECT_EQ(IsaBaseFromText(c.Text), c.Base) << c.Text;
    EXPECT_EQ(IsaBaseText(0x2A0), "2A0h");
    // The value is written as three uppercase hexadecimal digits, zero-padded, followed by 'h'. So
    // 0x30 becomes "030h".
    EXPECT_EQ(IsaBaseText(0x30), "030h");
}

// Turns a number into its to_chars text, or nullopt when there is no value. Integers and doubles
// both work. A double gets its shortest form, so 1e3 shows as "1000" and -.5 as "-0.5".
template <typename T>
std::optional<std::string> Shown(std::optional<T> value) {
    if (!value) return std::nullopt;
    char text[64];
    // .ptr marks the end of the written characters, so the string takes exactly the digits.
    const auto end = std::to_chars(text, text + sizeof text, *value).ptr;
    return std::string(text, end);
}

// Each field's and option's rule of typed numbers, all read by one reader:
// which texts it takes, and as what value.
TEST(NumberRulesTest, EveryRuleAsItsUsersWriteIt) {
    using Reader = std::optional<std::string> (*)(std::string_view);
    // The tool's fields: the connection, address and scan fields, the counter
    // presets, the calibration window's entered value (with a comma).
    const Reader field = [](std::string_view t) { return Shown(ParseInteger(t)); };
    // ParseInteger32 reads a hexadecimal text as a raw 32-bit pattern: $FFFFFFFF gives -1 and
    // 0x80000000 gives -2147483648. Decimal texts stay within the signed range. A minus before a
    // hex text, or more than eight hex digits even with leading zeros, is refused.
    const Reader preset = [](std::string_view t) { return Shown(ParseInteger32(t)); };
    // Here "," is the decimal separator, so "9,5" reads as 9.5 and "9.5" is refused. Blanks around
    // the number, including a trailing tab, are taken.
    const Reader entered = [](std::string_view t) { return Shown(ParseEnteredValue(t, ",")); };
    // zkctl's masks and counter preset.
    const Reader mask = [](std::string_view t) { return Shown(ParseMask(t)); };
    // A negative text wraps modulo 2^32. For example, -0x10 gives 4294967296 - 16 = 4294967280,
    // and -2147483648 gives 2147483648; anything lower is refused. "010" is read as decimal 10.
    const Reader presetArgument = [](std::string_view t) { return Shown(ParsePresetArgument(t)); };
    // The simulator's options: plain digits of the option's type, hexadecimal
    // addresses, plain fractions.
    const Reader digits = [](std::string_view t) {
        // With kDecimalDigits only bare digits are taken: no blanks, sign or prefix. The range is
        // that of the template type.
        return Shown(ParseWholeNumber<unsigned>(t, kDecimalDigits));
    };
    const Reader port = [](std::string_view t) {
        return Shown(ParseWholeNumber<std::uint16_t>(t, kDecimalDigits));
    };
    const Reader count = [](std::string_view t) {
        return Shown(ParseWholeNumber<std::uint64_t>(t, kDecimalDigits));
    };
    const Reader hex = [](std::string_view t) {
        // With kHexDigits the `0x` or `0X` prefix is optional. "2A0" is 2*256 + 10*16 = 672.
        return Shown(ParseWholeNumber<unsigned>(t, kHexDigits));
    };
    const Reader fraction = [](std::string_view t) {
        // The plain decimal form allows only a leading minus, a point with digits on either side,
        // and an exponent with digits. "inf", "nan", a leading plus and a comma are refused.
        return Shown(ParseDecimalNumber(t, kPlainDecimal));
    };
    // A null Value marks a text the reader must refuse; the loop turns it into nullopt.
    constexpr const char* kRefused = nullptr;

    struct Case {
        const char* Rule;
        Reader Read;
        const char* Text;
        const char* Value;
    };
    const Case cases[] = {
        {"field", field, " \t12", "12"},
        {"field", field, "12 ", kRefused},
        {"field", field, "-$1F", "-31"},
        {"field", field, "0X1f", "31"},
        {"field", field, "$", kRefused},
        {"field", field, "0x", kRefused},
        {"field", field, "+", kRefused},
        {"field", field, "1 2", kRefused},
        {"field", field, "-2147483648", "-2147483648"},
        {"field", field, "2147483648", kRefused},
        {"field", field, "$80000000", kRefused},
        {"field", field, "-$80000000", "-2147483648"},

        {"preset", preset, "  5", "5"},
        {"preset", preset, "5 ", kRefused},
        {"preset", preset, "+12", "12"},
        {"preset", preset, "$FFFFFFFF", "-1"},
        {"preset", preset, "0x80000000", "-2147483648"},
        {"preset", preset, "0x7fffffff", "2147483647"},
        {"preset", preset, "$000000001", kRefused},
        {"preset", preset, "-$1", kRefused},
        {"preset", preset, "-0x1", kRefused},
        {"preset", preset, "2147483648", kRefused},
        {"preset", preset, "-2147483648", "-2147483648"},
        {"preset", preset, "", kRefused},

        {"entered", entered, " 9,5\t", "9.5"},
        {"entered", entered, "9.5", kRefused},
        {"entered", entered, "+19", "19"},
        {"entered", entered, "-1e-3", "-0.001"},
        {"entered", entered, "0x10", kRefused},

        {"mask", mask, " 0x10 ", "16"},
        {"mask", mask, "4294967295", "4294967295"},
        {"mask", mask, "0xFFFFFFFF", "4294967295"},
        {"mask", mask, "0x0000000001", "1"},
        {"mask", mask, "4294967296", kRefused},
        {"mask", mask, "0x100000000", kRefused},
        {"mask", mask, "-1", kRefused},
        {"mask", mask, "+1", kRefused},
        {"mask", mask, "$10", kRefused},
        {"mask", mask, "0x", kRefused},
        {"mask", mask, "\t1", kRefused},

        {"preset argument", presetArgument, "-1", "4294967295"},
        {"preset argument", presetArgument, "4294967295", "4294967295"},
        {"preset argument", presetArgument, "4294967296", kRefused},
        {"preset argument", presetArgument, "-2147483648", "2147483648"},
        {"preset argument", presetArgument, "-2147483649", kRefused},
        {"preset argument", presetArgument, "-0x10", "4294967280"},
        {"preset argument", presetArgument, "+7", "7"},
        {"preset argument", presetArgument, "\n 5", "5"},
        {"preset argument", presetArgument, "5 ", kRefused},
        {"preset argument", presetArgument, "$10", kRefused},
        {"preset argument", presetArgument, "010", "10"},

        {"digits", digits, "255", "255"},
        {"digits", digits, " 1", kRefused},
        {"digits", digits, "+1", kRefused},
        {"digits", digits, "-1", kRefused},
        {"digits", digits, "0x10", kRefused},
        {"digits", digits, "", kRefused},
        {"digits", digits, "4294967296", kRefused},
        {"port", port, "65535", "65535"},
        {"port", port, "65536", kRefused},
        {"count", count, "18446744073709551615", "18446744073709551615"},
        {"count", count, "18446744073709551616", kRefused},

        {"hex", hex, "2A0", "672"},
        {"hex", hex, "0x2a0", "672"},
        {"hex", hex, "0X2A0", "672"},
        {"hex", hex, "0x", kRefused},
        {"hex", hex, "xyz", kRefused},
        {"hex", hex, " 300", kRefused},

        {"fraction", fraction, "4.5", "4.5"},
        {"fraction", fraction, "-.5", "-0.5"},
        {"fraction", fraction, "5.", "5"},
        {"fraction", fraction, "1e3", "1000"},
        {"fraction", fraction, "+1", kRefused},
        {"fraction", fraction, " 1", kRefused},
        {"fraction", fraction, "1e", kRefused},
        {"fraction", fraction, "inf", kRefused},
        {"fraction", fraction, "nan", kRefused},
        {"fraction", fraction, "1,5", kRefused},
    };
    for (const Case& c : cases) {
        const std::optional<std::string> expected =
            c.Value ? std::optional<std::string>(c.Value) : std::nullopt;
        // The rule name and the quoted input identify the failing row.
        EXPECT_EQ(c.Read(c.Text), expected) << c.Rule << ": \"" << c.Text << '"';
    }
}

}  // namespace
}  // namespace zk
