#include <gtest/gtest.h>

#include "config/RangeLists.h"

namespace {

using zk::InputKind;
constexpr InputKind U = InputKind::Voltage;
constexpr InputKind I = InputKind::Current;
// A letter that names no kind.
constexpr InputKind X = static_cast<InputKind>('X');

TEST(RangeListsTest, ListsInOrder) {
    ASSERT_EQ(zk::FullRangeList().size(), 14u);
    EXPECT_EQ(zk::FullRangeList().front(), "+/- 10V ss");
    EXPECT_EQ(zk::FullRangeList()[5], "+/- 200mV ss");
    EXPECT_EQ(zk::FullRangeList()[6], "+/- 25mA ss");
    EXPECT_EQ(zk::FullRangeList().back(), "20mA st");
    ASSERT_EQ(zk::VoltageRangeList().size(), 12u);
    EXPECT_EQ(zk::VoltageRangeList()[4], "+/- 0.5V ss");
    EXPECT_EQ(zk::VoltageRangeList()[6], "10V st");
    EXPECT_EQ(zk::VoltageRangeList()[11], "0.2V st");
    EXPECT_EQ(zk::CurrentRangeList(), (std::vector<std::string>{"+/- 25 mA ss", "20 mA st"}));
}

TEST(RangeListsTest, InputKindByModel) {
    struct Case {
        const char* Name;
        InputKind Low;   // AIN0-AIN5
        InputKind High;  // AIN6-AIN11
    };
    constexpr InputKind none = InputKind::Unknown;
    const Case cases[] = {{"ZK-4410 v.1.03", U, U}, {"ZK-4411 v.1.03", U, I},
                          {"ZK-4412", I, I},        {"ZK-4413", none, none},
                          {"", none, none},         {"zk-4411", none, none}};
    for (const Case& c : cases) {
        for (unsigned input = 0; input < 12; ++input)
            EXPECT_EQ(zk::InputKindOf(c.Name, input), input < 6 ? c.Low : c.High)
                << c.Name << " " << input;
    }
}

TEST(RangeListsTest, IndexToCode) {
    struct Case {
        InputKind Kind;
        int Position;
        unsigned Code;
    };
    const Case cases[] = {{U, 0, 0},  {U, 5, 5},  {U, 6, 7}, {U, 11, 12},
                          {U, 12, 0}, {U, -1, 0}, {I, 0, 6}, {I, 1, 13},
                          {I, -1, 6}, {I, 2, 6},  {X, 3, 0}, {InputKind::Unknown, 1, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(zk::RangeIndexToCode(c.Kind, c.Position), c.Code)
            << static_cast<char>(c.Kind) << c.Position;
}

TEST(RangeListsTest, CodeToIndex) {
    struct Case {
        InputKind Kind;
        unsigned Code;
        int Position;
    };
    const Case cases[] = {{U, 0, 0},  {U, 5, 5},  {U, 6, 0}, {U, 7, 6}, {U, 12, 11},
                          {U, 13, 0}, {U, 99, 0}, {I, 0, 0}, {I, 6, 0}, {I, 7, 1},
                          {I, 13, 1}, {I, 14, 0}, {X, 7, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(zk::RangeCodeToIndex(c.Kind, c.Code), c.Position)
            << static_cast<char>(c.Kind) << c.Code;
}

// A code of the input's own list comes back unchanged; another is replaced
// by the first range of its family.
TEST(RangeListsTest, RoundTripsPerKind) {
    for (unsigned code = 0; code < 20; ++code) {
        const unsigned viaVoltage = zk::RangeIndexToCode(U, zk::RangeCodeToIndex(U, code));
        const bool voltage = code <= 12 && code != 6;
        EXPECT_EQ(viaVoltage, voltage ? code : 0u) << code;

        const unsigned viaCurrent = zk::RangeIndexToCode(I, zk::RangeCodeToIndex(I, code));
        EXPECT_EQ(viaCurrent, code >= 7 && code <= 13 ? 13u : 6u) << code;
    }
}

}  // namespace
