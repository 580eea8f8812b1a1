#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "core/NumberText.h"

namespace zk {
namespace {

TEST(NumberTextTest, ParseInteger) {
    struct Case {
        const char* text;
        std::optional<std::int32_t> expected;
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
    for (const auto& c : cases) EXPECT_EQ(ParseInteger(c.text), c.expected) << c.text;
}

TEST(NumberTextTest, AddressFieldRule) {
    // The connection window's address: integer or 0, cut to 8 bits.
    EXPECT_EQ(LowByteOf(IntegerOr("300", 0)), 44);
    EXPECT_EQ(LowByteOf(IntegerOr("abc", 0)), 0);
    EXPECT_EQ(LowByteOf(IntegerOr("-1", 0)), 255);
    EXPECT_EQ(LowWordOf(IntegerOr("70000", 1)), 70000 - 65536);
}

TEST(NumberTextTest, IsaBaseField) {
    struct Case {
        const char* text;
        std::uint16_t base;
    };
    const Case cases[] = {
        {"2a0h", 0x2A0},  {"300", 0x300},  // three characters
        {"02a0h", 0x300},                  // five characters
        {"2g0h", 0x300},                   // not hexadecimal
        {"2A0x", 0x2A0},                   // the fourth character is ignored
        {"2a0č", 0x2A0},                   // four characters in five bytes
        {"2ač", 0x300},                    // three characters in four bytes
        {"2ač0", 0x300},                   // the third character is no digit
        {"", 0x300},
    };
    for (const Case& c : cases) EXPECT_EQ(IsaBaseFromText(c.text), c.base) << c.text;
    EXPECT_EQ(IsaBaseText(0x2A0), "2A0h");
    EXPECT_EQ(IsaBaseText(0x30), "030h");
}

}  // namespace
}  // namespace zk
