/*
 * Tests the fixed protocol tables against literal values: baud codes, module models read from
 * identification text, which inputs measure current, the facts of each range, calibration block
 * addresses and bytes, and serial character timing.
 */
#include <gtest/gtest.h>

#include "protocol/BaudCode.h"
#include "protocol/CalibrationLayout.h"
#include "protocol/ModuleModel.h"
#include "protocol/RangeCode.h"
#include "protocol/WireFormat.h"

namespace {

TEST(BaudCodeTest, CodesAndSpeedsBothWays) {
    // Code 9 maps to speed 0, so the reverse lookup is only checked for real speeds; a speed with
    // no code, such as 14400, gives an empty result.
    const std::pair<unsigned, std::uint32_t> cases[] = {{0, 600},   {1, 1200},   {4, 9600},
                                                        {5, 19200}, {8, 115200}, {9, 0}};
    for (const auto& [code, baud] : cases) {
        EXPECT_EQ(zk::BaudOfCode(code), baud) << code;
        if (baud != 0) {
            EXPECT_EQ(zk::BaudCodeOf(baud), code) << baud;
        }
    }
    EXPECT_FALSE(zk::BaudCodeOf(14400).has_value());
}

TEST(ModuleModelTest, ModelFromTheIdentificationText) {
    EXPECT_EQ(zk::ModelOfModuleName("ZK-4411 1.03"), zk::ModuleModel::ZK4411);
    EXPECT_EQ(zk::ModelOfModuleName("ZK-4410"), zk::ModuleModel::ZK4410);
    // The name must carry all four digits and the uppercase prefix; ModelOfNumberOrName also
    // accepts the bare number.
    EXPECT_FALSE(zk::ModelOfModuleName("ZK-441").has_value());
    EXPECT_FALSE(zk::ModelOfModuleName("zk-4412").has_value());
    EXPECT_FALSE(zk::ModelOfModuleName("").has_value());
    EXPECT_EQ(zk::ModelOfNumberOrName("4412"), zk::ModuleModel::ZK4412);
    EXPECT_EQ(zk::ModelOfNumberOrName("ZK-4412"), zk::ModuleModel::ZK4412);
}

TEST(ModuleModelTest, CurrentInputsByModel) {
    for (unsigned input = 0; input < 12; ++input) {
        EXPECT_FALSE(zk::IsCurrentInput(zk::ModuleModel::ZK4410, input));
        // On the ZK4411 only inputs 6 to 11 measure current; the ZK4410 has none and the ZK4412
        // has all twelve.
        EXPECT_EQ(zk::IsCurrentInput(zk::ModuleModel::ZK4411, input), input >= 6);
        EXPECT_TRUE(zk::IsCurrentInput(zk::ModuleModel::ZK4412, input));
    }
}

TEST(RangeCodeTest, CurrentRangesAndUnits) {
    for (unsigned code = 0; code < zk::kRangeCodeCount; ++code) {
        const bool current = code == 6 || code == 13;
        EXPECT_EQ(zk::RangeFactsOf(code)->Current, current) << code;
        EXPECT_EQ(zk::RangeUnit(code), current ? "mA" : "V") << code;
    }
    // Code 14 has no facts, while RangeUnit falls back to "V" for a code it does not know, 200
    // here.
    EXPECT_EQ(zk::RangeFactsOf(14), nullptr);
    EXPECT_EQ(zk::RangeUnit(200), "V");
    EXPECT_EQ(zk::RangeFactsOf(4)->Text, "+/- 500mV ss");
    EXPECT_EQ(zk::RangeFactsOf(13)->Text, "20mA st");
    // The two current ranges differ in their gain limit.
    EXPECT_DOUBLE_EQ(zk::RangeFactsOf(6)->GainLimit, 6.5534);
    EXPECT_DOUBLE_EQ(zk::RangeFactsOf(13)->GainLimit, 65.534);
}

TEST(CalibrationLayoutTest, BlockAddresses) {
    // Addresses start at 7680, which is page 30, and step by 128 per input and 8 per range: input
    // 3, range 3 is 7680 + 384 + 24 = 8088.
    EXPECT_EQ(zk::CalBlockAddress(0, 0), 7680);
    EXPECT_EQ(zk::CalBlockAddress(3, 3), 8088);
    EXPECT_EQ(zk::CalBlockAddress(11, 13), 9192);
    // Input 1 starts the second half of page 30.
    EXPECT_EQ(zk::CalBlockAddress(1, 0), 30 * 256 + 128);
    // The last block, input 11 with range 15, must end before the end of the calibration area.
    EXPECT_LT(zk::CalBlockAddress(11, 15) + zk::kCalibrationBlockSize - 1, zk::kCalibrationAreaEnd);
}

TEST(CalibrationLayoutTest, BytesLowFirst) {
    // Each 16-bit field goes low byte first: -2 as FE FF, 10001 as 11 27, 10000 as 10 27, then the
    // single last byte.
    const zk::CalibrationBlock block{-2, 10001, 10000, 0x84};
    const zk::CalibrationBytes bytes = zk::EncodeCalibrationBlock(block);
    const zk::CalibrationBytes expected{0xFE, 0xFF, 0x11, 0x27, 0x10, 0x27, 0x84};
    EXPECT_EQ(bytes, expected);
    EXPECT_EQ(zk::DecodeCalibrationBlock(bytes), block);
}

TEST(SerialLineTest, CharacterTimeAndFrameSilence) {
    using std::chrono::nanoseconds;
    struct Case {
        std::uint32_t Baud;
        bool ParityBit;
        unsigned StopBits;
        nanoseconds Character;
    };
    // A character is a start bit, eight data bits, the optional parity bit and the stop bits,
    // divided by the baud and truncated to whole nanoseconds: 11 bits at 9600 baud is 1,145,833.3
    // ns, kept as 1,145,833.
    const Case cases[] = {
        {600, true, 2, nanoseconds(20'000'000)},  // 12 bits
        {9600, true, 1, nanoseconds(1'145'833)},  // 11 bits
        {9600, false, 1, nanoseconds(1'041'666)},
        {115200, true, 2, nanoseconds(104'166)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(zkwire::CharacterTime(c.Baud, c.ParityBit, c.StopBits), c.Character) << c.Baud;
    // The silence between frames is three and a half character times: 3.5 × 20 ms = 70 ms.
    EXPECT_EQ(zkwire::FrameSilence(nanoseconds(20'000'000)), nanoseconds(70'000'000));
}

}  // namespace
