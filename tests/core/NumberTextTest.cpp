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
        {"300", 300},   {"-1", -1},           {"+7", 7},       {"  42", 42},
        {"$1F", 31},    {"0x1f", 31},         {"abc", {}},     {"", {}},
        {" ", {}},      {"12abc", {}},        {"1.5", {}},     {"-", {}},
        {"2147483647", 2147483647}, {"-2147483648", -2147483647 - 1},
        {"2147483648", {}}, {"99999999999999999999", {}},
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
    EXPECT_EQ(IsaBaseFromText("2a0h"), 0x2A0);
    EXPECT_EQ(IsaBaseFromText("300"), 0x300);    // three characters
    EXPECT_EQ(IsaBaseFromText("02a0h"), 0x300);  // five characters
    EXPECT_EQ(IsaBaseFromText("2g0h"), 0x300);   // not hexadecimal
    EXPECT_EQ(IsaBaseFromText("2A0x"), 0x2A0);   // the fourth character is ignored
    EXPECT_EQ(IsaBaseText(0x2A0), "2A0h");
    EXPECT_EQ(IsaBaseText(0x30), "030h");
}

}  // namespace
}  // namespace zk
