/*
 * Tests the TData defaults and the default configuration image, DecodeScaledValue's sign-magnitude
 * 24-bit value with a decimal exponent, and PackLong's byte order. It also tests CodeText, which
 * converts between a slot buffer and a UTF-8 string through Windows-1250. A zero in slot 0 is
 * skipped, and text runs up to the next zero or up to slot 99.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/CodeText.h"
#include "core/TData.h"
#include "protocol/ValueCodecs.h"

namespace zk {
namespace {

TEST(TDataTest, SetDefaultsRestoresEveryField) {
    TData data;
    data.InterfaceType = ikModbusCom;
    data.ModuleAddress = 9;
    data.BaudRate = 600;
    data.Parity = 2;
    data.IsaBaseAddress = 0x2A0;
    data.ComPort = 4;
    data.IpAddress = "10.1.2.3";
    data.UdpPort = 1;
    data.UdpTimeout = 1;
    data.IpVersion = 6;
    data.EuartController = 3;
    data.ConnectionStatusText = "V pořádku";
    data.DriverHandle = 77;
    data.Connected = true;
    data.ModuleName = "ZK-4411  v.1.03";
    data.DriverParams.fill(9);
    data.ConfigImage.InputRange[3] = 13;

    // Every field is changed first, so each expectation proves that SetDefaults restores it and
    // does not just leave it untouched.
    SetDefaults(&data);

    EXPECT_EQ(data.InterfaceType, 0);
    EXPECT_EQ(data.ModuleAddress, 1);
    EXPECT_EQ(data.BaudRate, 9600u);
    EXPECT_EQ(data.Parity, 0);
    EXPECT_EQ(data.IsaBaseAddress, 0x300);
    EXPECT_EQ(data.ComPort, 1);
    EXPECT_EQ(data.IpAddress, kDefaultIpAddress);
    EXPECT_EQ(data.UdpPort, 5000u);
    EXPECT_EQ(data.UdpTimeout, 2000u);
    EXPECT_EQ(data.IpVersion, 4);
    EXPECT_EQ(data.EuartController, 0);
    EXPECT_EQ(data.ConnectionStatusText, "Připojení modulu dosud neinicializováno");
    EXPECT_EQ(data.DriverHandle, 0u);
    EXPECT_FALSE(data.Connected);
    EXPECT_TRUE(data.ModuleName.empty());
    for (const auto slot : data.DriverParams) EXPECT_EQ(slot, 0u);
    EXPECT_EQ(data.ConfigImage, DefaultConfigImage());
    SetDefaults(nullptr);  // no record: nothing happens
}

TEST(TDataTest, DefaultConfigImage) {
    const ModuleConfigImage image = DefaultConfigImage();
    EXPECT_EQ(image.Address, 1);
    EXPECT_EQ(image.BaudCode, 4);
    for (const auto range : image.InputRange) EXPECT_EQ(range, 0);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(image.DinNegation[i], 255);
        EXPECT_EQ(image.DoutNegation[i], 255);
        EXPECT_EQ(image.DoutInitialState[i], 0);
    }
}

struct ScaledCase {
    std::uint8_t Low, Middle, High, Exponent;
    double Expected;
};

TEST(DecodeScaledValueTest, Cases) {
    // Bit 7 of the high byte is the sign and the remaining 23 bits are the magnitude, divided by
    // 10 to the power of the exponent's low 7 bits. For example, 0x003039 = 12345 with exponent 3
    // gives 12.345, and then negative.
    const ScaledCase cases[] = {
        {0x39, 0x30, 0x80, 0x03, -12.345},
        {0x39, 0x30, 0x80, 0x83, -12.345},  // bit 7 of the exponent is ignored
        {0xFF, 0xFF, 0x7F, 0x00, 8388607.0},
        {0x01, 0x00, 0x00, 0x02, 0.01},
        {0x00, 0x00, 0x80, 0x00, 0.0},  // negative zero compares equal to zero
        {0x10, 0x27, 0x00, 0x04, 1.0},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(DecodeScaledValue(c.Low, c.Middle, c.High, c.Exponent), c.Expected)
            << int(c.Low) << " " << int(c.Middle) << " " << int(c.High) << " " << int(c.Exponent);
    }
}

TEST(DecodeScaledValueTest, LargeExponentStaysFinite) {
    // The exponent 0x7F divides by 10^127, so 8388607 becomes a tiny positive value rather than
    // zero or a non-finite one.
    const double value = DecodeScaledValue(0xFF, 0xFF, 0x7F, 0x7F);
    EXPECT_TRUE(std::isfinite(value));
    EXPECT_GT(value, 0.0);
    EXPECT_LT(value, 1e-100);
}

TEST(PackLongTest, LowByteFirst) {
    // The first argument is the lowest byte of the 32-bit result.
    EXPECT_EQ(PackLong(0xFF, 0xFF, 0xFF, 0xFF), 4294967295u);
    EXPECT_EQ(PackLong(4, 3, 2, 1), 0x01020304u);
    EXPECT_EQ(PackLong(0, 0, 0, 0x80), 0x80000000u);
}

CodeText Slots(const std::vector<std::uint32_t>& values) {
    CodeText buffer{};
    for (std::size_t i = 0; i < values.size(); ++i) buffer[i] = values[i];
    return buffer;
}

TEST(CodeTextTest, CodesToTextReadsSlotRules) {
    EXPECT_EQ(CodesToText(Slots({65, 0})), "A");
    EXPECT_EQ(CodesToText(Slots({0, 65, 66, 0})), "AB");
    // Slot 0 is zero here and slot 1 is zero as well, so the text ends before the 65.
    EXPECT_EQ(CodesToText(Slots({0, 0, 65})), "");
    EXPECT_EQ(CodesToText(Slots({321, 0})), "A");  // only the low 8 bits count

    CodeText full{};
    full.fill('x');
    EXPECT_EQ(CodesToText(full), std::string(100, 'x'));  // slot 100 is not read
}

TEST(CodeTextTest, CodesToTextConvertsWindows1250) {
    // "Čítač" in Windows-1250.
    EXPECT_EQ(CodesToText(Slots({0xC8, 0xED, 0x74, 0x61, 0xE8, 0})), "Čítač");
}

TEST(CodeTextTest, TextToCodesRoundTrip) {
    CodeText buffer{};
    buffer.fill(7);
    const std::string text(150, 'a');
    // TextToCodes leaves slot 0 at zero and writes from slot 1 to slot 99, so 150 characters are
    // cut to 99. It returns 0 here.
    EXPECT_EQ(TextToCodes(text, buffer), 0);
    EXPECT_EQ(buffer[0], 0u);
    EXPECT_EQ(buffer[99], 'a');
    EXPECT_EQ(CodesToText(buffer), std::string(99, 'a'));

    // Empty text zeroes all 100 slots, including the 7s left in slots 1-99.
    TextToCodes("", buffer);
    for (std::size_t i = 0; i < 100; ++i) EXPECT_EQ(buffer[i], 0u) << i;
    EXPECT_EQ(CodesToText(buffer), "");

    TextToCodes("Řadič EUART", buffer);
    EXPECT_EQ(buffer[1], 0xD8u);  // Ř
    EXPECT_EQ(CodesToText(buffer), "Řadič EUART");
}

TEST(CodeTextTest, CutCountsCharactersNotUtf8Bytes) {
    // 150 two-byte UTF-8 characters: the cut keeps 99 characters, not 49.
    std::string text;
    // Each "ž" is two UTF-8 bytes but one Windows-1250 code, so the limit of 99 applies to codes.
    for (int i = 0; i < 150; ++i) text += "ž";
    CodeText buffer{};
    TextToCodes(text, buffer);
    std::string expected;
    for (int i = 0; i < 99; ++i) expected += "ž";
    EXPECT_EQ(CodesToText(buffer), expected);
}

}  // namespace
}  // namespace zk
