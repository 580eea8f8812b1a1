/*
 * Tests the frame-data helpers of the command set: decoding and encoding scaled, 32-bit and
 * bit-map values, addressing configuration cells, matching a reply to its request, and pairing
 * analog inputs by row. Expected values are written as literal frame data, so each test fixes the
 * byte order the helpers must use.
 */
#include <gtest/gtest.h>

#include <vector>

#include "protocol/CommandSet.h"

namespace zk {
namespace {

TEST(CommandSetTest, ScaledValueDecodes) {
    // The first two frames differ only in the top bit of the last byte and must give the same
    // value.
    EXPECT_DOUBLE_EQ(ScaledValueOf({0, 0x39, 0x30, 0x80, 0x03}), -12.345);
    EXPECT_DOUBLE_EQ(ScaledValueOf({0, 0x39, 0x30, 0x80, 0x83}), -12.345);
    EXPECT_DOUBLE_EQ(ScaledValueOf({0, 0xFF, 0xFF, 0x7F, 0x00}), 8388607.0);
}

TEST(CommandSetTest, ScaledValueEncodesRoundTrip) {
    const double values[] = {0.0, 1.5, -12.345, 9.99999, -0.001, 8388.607};
    for (const double v : values) {
        // Encoding with three decimals and decoding again must land within half the last decimal
        // place, 0.0005, and leave the first data byte zero.
        const FrameData data = ScaledValueData(v, 3);
        EXPECT_NEAR(ScaledValueOf(data), v, 0.0005) << v;
        EXPECT_EQ(data.D1, 0);
    }
    // Values beyond the representable span are clamped to plus or minus 8388607 instead of
    // wrapping.
    EXPECT_DOUBLE_EQ(ScaledValueOf(ScaledValueData(1e12, 0)), 8388607.0);  // clamped
    EXPECT_DOUBLE_EQ(ScaledValueOf(ScaledValueData(-1e12, 0)), -8388607.0);
}

TEST(CommandSetTest, BitMapAndCounterLayouts) {
    EXPECT_EQ(BitMap32Of({0, 0x01, 0x00, 0x00, 0x80}), 0x80000001u);  // DIN0 and DIN31
    EXPECT_EQ(Unsigned32Of({0, 0xFF, 0xFF, 0xFF, 0xFF}), 4294967295u);
    // A 32-bit value follows a zero byte and goes low byte first: 0x01020304 becomes 4, 3, 2, 1.
    EXPECT_EQ(Unsigned32Data(0x01020304u), (FrameData{0, 4, 3, 2, 1}));
    EXPECT_EQ(Unsigned32Data(static_cast<std::uint32_t>(-1)),
              (FrameData{0, 0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(BitMap32Data(0x80000001u), (FrameData{0, 0x01, 0, 0, 0x80}));
}

TEST(CommandSetTest, ConfigurationAddressing) {
    // The page is the address's high byte, so 0x1E85 gives page 30, and the low byte appears twice
    // in the request; address 63 lies on page 0. A write repeats its value byte in the same way.
    EXPECT_EQ(ConfigPage(0x1E85), 30);
    EXPECT_EQ(ReadConfigData(0x1E85), (FrameData{0, 0x85, 0x85, 0, 0}));
    EXPECT_EQ(ConfigPage(63), 0);
    EXPECT_EQ(ReadConfigData(63), (FrameData{0, 63, 63, 0, 0}));
    EXPECT_EQ(WriteConfigData(62, 5), (FrameData{0, 62, 62, 5, 5}));
    EXPECT_EQ(ConfigValueOf({0, 62, 62, 17, 17}), 17);
}

TEST(CommandSetTest, AReplyAnswersTheRequestWhoseEchoItCarries) {
    struct Case {
        const char* What;
        zkwire::Frame Request;
        zkwire::Frame Reply;
        ReplyMatch Match;
    };
    // A reply answers only when module, command, page and the echoed cell bytes all agree. A
    // config read answered by a write counts as another request. A register reply may carry its
    // value where a config reply echoes. A different module address is reported separately as
    // OtherModule.
    const std::vector<Case> cases = {
        {"config read",
         {5, 102, 1, 0, 0x40, 0x40, 0, 0},
         {5, 102, 1, 0, 0x40, 0x40, 7, 7},
         ReplyMatch::Answers},
        {"config read, another cell",
         {5, 102, 1, 0, 0x40, 0x40, 0, 0},
         {5, 102, 1, 0, 0x41, 0x41, 7, 7},
         ReplyMatch::OtherRequest},
        {"config read, D3 differs",
         {5, 102, 1, 0, 0x40, 0x40, 0, 0},
         {5, 102, 1, 0, 0x40, 0x41, 7, 7},
         ReplyMatch::OtherRequest},
        {"config read, another page",
         {5, 102, 1, 0, 0x40, 0x40, 0, 0},
         {5, 102, 2, 0, 0x40, 0x40, 7, 7},
         ReplyMatch::OtherRequest},
        {"config write",
         {5, 103, 0, 0, 9, 9, 3, 3},
         {5, 103, 0, 0, 9, 9, 3, 3},
         ReplyMatch::Answers},
        {"config write, another cell",
         {5, 103, 0, 0, 9, 9, 3, 3},
         {5, 103, 0, 0, 8, 8, 3, 3},
         ReplyMatch::OtherRequest},
        {"config read answered by a write",
         {5, 102, 0, 0, 9, 9, 0, 0},
         {5, 103, 0, 0, 9, 9, 3, 3},
         ReplyMatch::OtherRequest},
        {"register read: D2, D3 are the value",
         {5, 0, 64, 0, 0, 0, 0, 0},
         {5, 0, 64, 0, 0x12, 0x34, 0, 0},
         ReplyMatch::Answers},
        {"another register",
         {5, 0, 64, 0, 0, 0, 0, 0},
         {5, 0, 80, 0, 0, 0, 0, 0},
         ReplyMatch::OtherRequest},
        {"another module",
         {5, 102, 0, 0, 9, 9, 0, 0},
         {6, 102, 0, 0, 9, 9, 1, 1},
         ReplyMatch::OtherModule},
    };
    for (const Case& c : cases) EXPECT_EQ(MatchReply(c.Request, c.Reply), c.Match) << c.What;
}

TEST(CommandSetTest, PairRows) {
    // Rows come in groups of three; each row pairs with the next input of its group, and the last
    // one wraps to the first: rows 3, 4 and 5 give 3-4, 4-5 and 5-3.
    const unsigned expected[12][2] = {{0, 1}, {1, 2}, {2, 0}, {3, 4},  {4, 5},   {5, 3},
                                      {6, 7}, {7, 8}, {8, 6}, {9, 10}, {10, 11}, {11, 9}};
    for (unsigned row = 0; row < 12; ++row) {
        EXPECT_EQ(AinPairOfRow(row).First, expected[row][0]) << row;
        EXPECT_EQ(AinPairOfRow(row).Second, expected[row][1]) << row;
    }
}

}  // namespace
}  // namespace zk
