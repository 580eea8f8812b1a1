/*
 * Tests the range name lists and the conversion between a range's position in a per-kind list and
 * its range code. InputKindOf chooses voltage or current for each input from the module name.
 * RangeIndexToCode and RangeCodeToIndex translate positions to codes and back. Any position or
 * code that is not in the kind's list falls back to that list's first entry.
 */
#include <gtest/gtest.h>

#include "config/RangeLists.h"

namespace {

using zk::InputKind;
constexpr InputKind kU = InputKind::Voltage;
constexpr InputKind kI = InputKind::Current;
// A letter that names no kind.
constexpr InputKind kX = static_cast<InputKind>('X');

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

// A trailing version after the model does not matter. A lowercase name and an unlisted model give
// Unknown for every input. For ZK-4411, AIN0-AIN5 are voltage inputs and AIN6-AIN11 are current
// inputs.
TEST(RangeListsTest, InputKindByModel) {
    struct Case {
        const char* Name;
        InputKind Low;   // AIN0-AIN5
        InputKind High;  // AIN6-AIN11
    };
    constexpr InputKind kNone = InputKind::Unknown;
    const Case cases[] = {{"ZK-4410 v.1.03", kU, kU}, {"ZK-4411 v.1.03", kU, kI},
                          {"ZK-4412", kI, kI},        {"ZK-4413", kNone, kNone},
                          {"", kNone, kNone},         {"zk-4411", kNone, kNone}};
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
    // The voltage list skips code 6. Positions 0-5 give codes 0-5, positions 6-11 give codes 7-12,
    // and any other position gives 0. For current, position 0 gives 6 and 1 gives 13, with any
    // other position giving 6. Unknown kinds give 0.
    const Case cases[] = {{kU, 0, 0},  {kU, 5, 5},  {kU, 6, 7}, {kU, 11, 12},
                          {kU, 12, 0}, {kU, -1, 0}, {kI, 0, 6}, {kI, 1, 13},
                          {kI, -1, 6}, {kI, 2, 6},  {kX, 3, 0}, {InputKind::Unknown, 1, 0}};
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
    // For current, codes 7-13 all give position 1 and every other code gives 0. For voltage, codes
    // 6 and 13 and above give 0.
    const Case cases[] = {{kU, 0, 0},  {kU, 5, 5},  {kU, 6, 0}, {kU, 7, 6}, {kU, 12, 11},
                          {kU, 13, 0}, {kU, 99, 0}, {kI, 0, 0}, {kI, 6, 0}, {kI, 7, 1},
                          {kI, 13, 1}, {kI, 14, 0}, {kX, 7, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(zk::RangeCodeToIndex(c.Kind, c.Code), c.Position)
            << static_cast<char>(c.Kind) << c.Code;
}

// A code of the input's own list comes back unchanged; another is replaced
// by the first range of its family.
TEST(RangeListsTest, RoundTripsPerKind) {
    for (unsigned code = 0; code < 20; ++code) {
        const unsigned viaVoltage = zk::RangeIndexToCode(kU, zk::RangeCodeToIndex(kU, code));
        const bool voltage = code <= 12 && code != 6;
        EXPECT_EQ(viaVoltage, voltage ? code : 0u) << code;

        const unsigned viaCurrent = zk::RangeIndexToCode(kI, zk::RangeCodeToIndex(kI, code));
        EXPECT_EQ(viaCurrent, code >= 7 && code <= 13 ? 13u : 6u) << code;
    }
}

}  // namespace
