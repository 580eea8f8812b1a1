// The calibration constants: rounding, the zero and span computations with
// their measurement errors, and the byte-by-byte store with read-back.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "FakeModuleLink.h"
#include "config/CalibrationConstants.h"
#include "protocol/RangeCode.h"

namespace {

using zk::CalibrationStoreOutcome;
using zk::cmdReadConfig;
using zk::cmdWriteConfig;
using Recorded = struct zktest::FakeModuleLink::Exchange;

// Exact halves go to the even neighbour on both signs (-2.5 gives -2, -0.5 gives 0, 0.5 gives 0).
// Anything off the half rounds normally (2.4999 gives 2, 2.5001 gives 3). The rule holds past 16
// bits: 65535.5 gives 65536.
TEST(RoundHalfEven, HalvesGoToTheEvenNeighbour) {
    struct Case {
        double X, Rounded;
    };
    const Case cases[] = {{2.5, 2},         {3.5, 4},   {-2.5, -2},       {-0.5, 0},
                          {0.5, 0},         {1.5, 2},   {-1.5, -2},       {2.4999, 2},
                          {2.5001, 3},      {-3.4, -3}, {10000.5, 10000}, {10001.5, 10002},
                          {65535.5, 65536}, {0, 0}};
    for (const Case& c : cases) EXPECT_EQ(zk::RoundHalfEven(c.X), c.Rounded) << c.X;
}

// Zero readings to offsets: minus the reading, halves to even; empty where
// the offset leaves the signed 16 bits.
TEST(ComputeOffset, MinusTheRoundedZeroReading) {
    struct Case {
        double Zero;
        std::optional<std::int16_t> Offset;
    };
    const Case cases[] = {{12, -12},
                          {-3.4, 3},
                          {2.5, -2},
                          {3.5, -4},
                          {-0.5, 0},
                          {0, 0},
                          {32767.4, -32767},
                          {32768.4, -32768},
                          {32768.6, std::nullopt},
                          {-32767.4, 32767},
                          {-32767.5, std::nullopt},
                          {8388607, std::nullopt}};
    // The offset is minus the half-even rounded reading. 32768.4 rounds to 32768, giving -32768,
    // which fits. 32768.6 rounds to 32769, giving -32769, which is empty. -32767.5 rounds to the
    // even -32768, giving +32768, which is one past the largest int16 and so empty.
    for (const Case& c : cases) EXPECT_EQ(zk::ComputeOffset(c.Zero), c.Offset) << c.Zero;
}

// Zero and Span are the module's readings at zero and at the applied Reference. Input and Range
// pick the block's address. Bytes is the expected seven-byte encoding.
struct BlockCase {
    const char* Name;
    unsigned Input;
    unsigned Range;
    double Zero, Span, Reference;
    std::uint16_t Address;
    zk::CalibrationBytes Bytes;
};

// The worked blocks: offset and gain of each, their seven bytes and where
// they go.
TEST(ComputeCalibration, WorkedBlocks) {
    // clang-format off
    const BlockCase cases[] = {
        {"AIN0 +/-10V, gain 1",     0, 0,  12,    9012,    9,     7680, {0xF4, 0xFF, 0x10, 0x27, 0x10, 0x27, 0x83}},
        {"AIN3 +/-1V, scale 10000", 3, 3,  -3.4,  8746.6,  0.875, 8088, {0x03, 0x00, 0x10, 0x27, 0x10, 0x27, 0x84}},
        {"AIN11 20mA",              11, 13, 0,    19000,   19,    9192, {0x00, 0x00, 0x10, 0x27, 0x10, 0x27, 0x86}},
        // Half a code is added before rounding: 10000.3 + 0.5 gives 10001 (0x2711).
        {"gain 1.00003",            0, 0,  0,     8000.24, 8,     7680, {0x00, 0x00, 0x11, 0x27, 0x10, 0x27, 0x83}},
        {"gain 1.00007",            1, 0,  0,     8000.56, 8,     7808, {0x00, 0x00, 0x11, 0x27, 0x10, 0x27, 0x83}},
        // 10001 + 0.5 is a half, which goes to the even 10002 (0x2712).
        {"gain 1.0001",             0, 0,  0,     8000.8,  8,     7680, {0x00, 0x00, 0x12, 0x27, 0x10, 0x27, 0x83}},
        // 0.4 + 0.5 gives code 1: every gain above 0 has a code to divide by.
        {"gain 0.00004",            0, 0,  0,     0.4,     10,    7680, {0x00, 0x00, 0x01, 0x00, 0x10, 0x27, 0x83}},
        {"zero 2.5",                0, 7,  2.5,   9002.5,  9,     7736, {0xFE, 0xFF, 0x10, 0x27, 0x10, 0x27, 0x83}},
        {"zero 3.5",                0, 7,  3.5,   9003.5,  9,     7736, {0xFC, 0xFF, 0x10, 0x27, 0x10, 0x27, 0x83}},
        {"zero -0.5",               0, 7,  -0.5,  8999.5,  9,     7736, {0x00, 0x00, 0x10, 0x27, 0x10, 0x27, 0x83}},
        {"negative reference",      2, 1,  0,     -4000,   -4,    7944, {0x00, 0x00, 0x10, 0x27, 0x10, 0x27, 0x83}},
        {"+/-25mA, gain 0.95",      5, 6,  -40,   18960,   20,    8368, {0x28, 0x00, 0x1C, 0x25, 0x10, 0x27, 0x86}},
        // 65533 + 0.5 to the even 65534.
        {"just under 6.5534",       0, 0,  0,     6553.3,  1,     7680, {0x00, 0x00, 0xFE, 0xFF, 0x10, 0x27, 0x83}},
        // 65534.7 + 0.5 gives 65535.
        {"largest 16-bit code",     0, 12, 0,     1310.694, 0.02, 7776, {0x00, 0x00, 0xFF, 0xFF, 0x10, 0x27, 0x84}},
    };
    // clang-format on
    for (const BlockCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const auto offset = zk::ComputeOffset(c.Zero);
        // The cases agree with code = RoundHalfEven(10000 * (Span - Zero) / (Reference * counts
        // per unit) + 0.5). For example, 8000.24 / 8000 gives 10000.3, plus 0.5 rounds to 10001
        // (0x2711). For +/-25mA, 19000 / 20000 gives 9500, plus 0.5 is a half and goes to the even
        // 9500 (0x251C).
        const auto gain = zk::ComputeCalibration(c.Range, c.Zero, c.Span, c.Reference);
        ASSERT_TRUE(offset && gain);
        EXPECT_EQ(gain->GainDivisor, 10000);
        EXPECT_EQ(gain->ExponentCode, zk::RangeFactsOf(c.Range)->ExponentCode);
        const zk::CalibrationBlock block{*offset, gain->GainCode, gain->GainDivisor,
                                         gain->ExponentCode};
        // The byte order is: offset low then high (-12 gives F4 FF), gain code low then high,
        // divisor 10000 low then high (10 27), then the exponent code.
        EXPECT_EQ(zk::EncodeCalibrationBlock(block), c.Bytes);
        // The expected addresses fit 7680 + 128 * Input + 8 * Range. For example, AIN11 in range
        // 13 gives 7680 + 1408 + 104 = 9192.
        EXPECT_EQ(zk::CalBlockAddress(c.Input, c.Range), c.Address);
    }
}

// Every range's exponent and counts per unit: a reference with no error
// gives gain 1 and the range's exponent code.
TEST(ComputeCalibration, EveryRangeScalesItsReference) {
    // The exponent codes and counts per unit repeat in two groups of seven ranges: 1000 counts
    // with code 0x83 or 0x86, and 10000 counts with code 0x84.
    const std::uint8_t exponents[] = {0x83, 0x83, 0x83, 0x84, 0x84, 0x84, 0x86,
                                      0x83, 0x83, 0x83, 0x84, 0x84, 0x84, 0x86};
    const double countsPerUnit[] = {1000, 1000, 1000, 10000, 10000, 10000, 1000,
                                    1000, 1000, 1000, 10000, 10000, 10000, 1000};
    for (unsigned range = 0; range < zk::kRangeCodeCount; ++range) {
        // The span reading is the zero reading 5 plus exactly the reference times the range's
        // counts, so the gain is 1 and the code is 10000. For range 3 that is 5 + 0.9 * full scale
        // * 10000.
        const double reference = 0.9 * zk::RangeFactsOf(range)->FullScale;
        const auto gain =
            zk::ComputeCalibration(range, 5, 5 + reference * countsPerUnit[range], reference);
        ASSERT_TRUE(gain) << range;
        EXPECT_EQ(gain->GainCode, 10000) << range;
        EXPECT_EQ(gain->ExponentCode, exponents[range]) << range;
    }
}

// Measurement errors: nothing to store.
TEST(ComputeCalibration, MeasurementErrors) {
    // Every case must give nullopt. The limits shown are a gain of 6.5534 rejected exactly in
    // ranges 0 and 6, and 65.534 in range 3. Below those limits, a code that rounds to 65536 is
    // still rejected. A zero reading whose offset leaves int16 also fails, as in ComputeOffset.
    // Range 14 is beyond kRangeCodeCount.
    struct Case {
        const char* Name;
        unsigned Range;
        double Zero, Span, Reference;
    };
    // clang-format off
    const Case cases[] = {
        {"span reading 0",                            0, 0,        0,        9},
        {"span reading 0, zero reading not 0",        0, -12,      0,        9},
        {"no difference between the readings",        0, 500,      500,      9},
        {"reference 0",                               0, 0,        9000,     0},
        {"gain exactly 6.5534",                       0, 0,        65534,    10},
        {"gain above 6.5534",                         7, 0,        7000,     1},
        {"current +/-25mA: gain exactly 6.5534",      6, 0,        65534,    10},
        {"gain exactly 65.534",                       3, 0,        65534,    0.1},
        {"opposite signs",                            0, 0,        -9000,    9},
        {"opposite signs, negative reference",        1, 0,        4000,     -4},
        {"negative difference",                       8, 100,      50,       4},
        // Under the limit 65.534, but no 16-bit code.
        {"200mV st: gain 6.5535, 65535 + 0.5 to 65536", 12, 0,     1310.7,   0.02},
        {"+/-1V: gain 6.5536",                        3, 0,        6553.6,   0.1},
        {"200mV st: gain 10",                         12, 0,       20000,    0.2},
        {"20mA st: gain 7",                           13, 0,       140000,   20},
        {"zero reading beyond 16 bits",               0, 40000,    49000,    9},
        {"zero reading beyond 16 bits, negative",     0, -32767.5, -23767.5, 9},
        {"no range 14",                               14, 0,       9000,     9},
    };
    // clang-format on
    for (const Case& c : cases)
        EXPECT_EQ(zk::ComputeCalibration(c.Range, c.Zero, c.Span, c.Reference), std::nullopt)
            << c.Name;
}

class StoreCalibrationBlock : public ::testing::Test {
protected:
    // AIN5 in "+/- 25mA ss": page 32, low bytes 176-182.
    static constexpr unsigned kInput = 5;
    static constexpr unsigned kRange = 6;
    // 7680 + 640 + 48 = 8368 = 32 * 256 + 176, which is page 32 with low byte 176. This is the
    // same address as the worked +/-25mA block.
    static constexpr std::uint16_t kStart = 7680 + 128 * 5 + 8 * 6;
    const zk::CalibrationBlock block{-300, 0x1234, 10000, 0x86};
    // -300 is 0xFED4, stored low byte first as D4 FE. 0x1234 is stored as 34 12.
    const zk::CalibrationBytes bytes{0xD4, 0xFE, 0x34, 0x12, 0x10, 0x27, 0x86};

    // A module whose block cells hold 0xA0 + k before the store.
    static void Prefill(zktest::FakeModuleLink& module) {
        // Eight cells are prefilled, one past the block, so the test can show that the seventh
        // byte is the last one written.
        for (std::uint16_t k = 0; k < 8; ++k)
            module.Cells[static_cast<std::uint16_t>(kStart + k)] =
                static_cast<std::uint8_t>(0xA0 + k);
    }
    static std::uint8_t Cell(zktest::FakeModuleLink& module, unsigned k) {
        return module.Cells[static_cast<std::uint16_t>(kStart + k)];
    }
    void SetUp() override { Prefill(link); }

    zktest::FakeModuleLink link;
};

// Each byte takes two exchanges on page 32: a write carrying the cell's low byte twice and the
// value twice, then a read of the same cell with zero value bytes. That makes 14 in all.
TEST_F(StoreCalibrationBlock, SevenBytesInOrderEachReadBack) {
    const auto result = zk::StoreCalibrationBlock(link, kInput, kRange, block);
    EXPECT_EQ(result.Outcome, CalibrationStoreOutcome::Stored);
    ASSERT_EQ(link.Exchanges.size(), 14u);
    for (unsigned k = 0; k < 7; ++k) {
        const auto low = static_cast<std::uint8_t>(176 + k);
        EXPECT_EQ(link.Exchanges[2 * k],
                  (Recorded{cmdWriteConfig, 32, {0, low, low, bytes[k], bytes[k]}}));
        EXPECT_EQ(link.Exchanges[2 * k + 1], (Recorded{cmdReadConfig, 32, {0, low, low, 0, 0}}));
        EXPECT_EQ(Cell(link, k), bytes[k]);
    }
    EXPECT_EQ(Cell(link, 7), 0xA7) << "byte 7 belongs to the module";
}

// A failed write or read-back at any exchange stops the store there with
// the status and the library's text; the bytes before it stay stored.
TEST_F(StoreCalibrationBlock, AnExchangeFailureStopsAtItsByte) {
    // failing is the 1-based exchange that fails. Odd numbers are the write of byte (failing - 1)
    // / 2 and even numbers its read-back; for example, 4 is the read-back of byte 1. The failing
    // byte's own cell is not checked, because a failed write and a failed read-back leave it
    // differently.
    for (std::size_t failing = 1; failing <= 14; ++failing) {
        SCOPED_TRACE(failing);
        zktest::FakeModuleLink module;
        Prefill(module);
        module.FailAt[failing] = 7;
        const auto result = zk::StoreCalibrationBlock(module, kInput, kRange, block);
        const unsigned byte = static_cast<unsigned>((failing - 1) / 2);
        EXPECT_EQ(result.Outcome, CalibrationStoreOutcome::ExchangeFailed);
        EXPECT_EQ(result.Byte, byte);
        EXPECT_EQ(result.Status, 7);
        EXPECT_EQ(result.Text, "chyba 7");
        // The exchange count equal to failing shows that nothing is sent after the failure.
        EXPECT_EQ(module.Exchanges.size(), failing);
        for (unsigned k = 0; k < byte; ++k) EXPECT_EQ(Cell(module, k), bytes[k]);
        for (unsigned k = byte + 1; k < 8; ++k) EXPECT_EQ(Cell(module, k), 0xA0 + k);
    }
}

TEST_F(StoreCalibrationBlock, AReadBackMismatchStopsBeforeTheNextByte) {
    // bytes[2] is 0x34, so reading back 0x35 is a mismatch. The store stops after three writes and
    // three reads and never touches byte 3.
    link.ReadOverride[kStart + 2] = 0x35;
    const auto result = zk::StoreCalibrationBlock(link, kInput, kRange, block);
    EXPECT_EQ(result.Outcome, CalibrationStoreOutcome::ReadBackMismatch);
    EXPECT_EQ(result.Byte, 2u);
    EXPECT_EQ(link.Exchanges.size(), 6u);
    EXPECT_EQ(Cell(link, 0), bytes[0]);
    EXPECT_EQ(Cell(link, 1), bytes[1]);
    EXPECT_EQ(Cell(link, 3), 0xA3);
    EXPECT_EQ(Cell(link, 7), 0xA7);
}

}  // namespace
