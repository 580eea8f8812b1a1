#include <gtest/gtest.h>

#include <cstdint>
#include <string_view>
#include <vector>

#include "protocol/Crc16.h"
#include "protocol/WireFormat.h"

// Expected values here come from outside this code: the published check value
// of CRC-16/MODBUS, and whole frames built by pymodbus 3.0 (Debian's
// python3-pymodbus), whose RTU framer appends the CRC to the slave address,
// the function code and the data:
//
//   from pymodbus.framer.rtu_framer import ModbusRtuFramer
//   class Msg:
//       def __init__(self, b):
//           self.unit_id, self.function_code, self.data = b[0], b[1], bytes(b[2:])
//       def encode(self): return self.data
//   frame = bytes.fromhex("01 C8 00 00 00 00 00 00")
//   print(ModbusRtuFramer(None).buildPacket(Msg(frame)).hex(" "))
//
// A Trelbus-2 serial frame has the same shape as an RTU frame (its first byte
// in the slave's place, its second in the function's), so the same framer
// gives its CRC bytes.

namespace {

std::vector<std::uint8_t> Bytes(std::string_view text) {
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

TEST(Crc16Test, PublishedCheckValue) {
    EXPECT_EQ(zkwire::Crc16Modbus(Bytes("123456789")), 0x4B37);
    EXPECT_EQ(zkwire::Crc16Modbus({}), 0xFFFF) << "initial value, no final XOR";
}

struct WireVector {
    const char* What;
    std::vector<std::uint8_t> Wire;  // with the CRC, low byte first
};

// Trelbus-2 serial frames: 8 frame bytes, then the CRC.
const WireVector kSerialFrames[] = {
    {"identify part 0", {0x01, 0xC8, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xC8, 0x0B}},
    {"read config cell 63", {0x01, 0x66, 0x00, 0x00, 0x3F, 0x3F, 0x00, 0x00, 0xBB, 0xD9}},
    {"write config 0x1E85", {0x01, 0x67, 0x1E, 0x00, 0x85, 0x85, 0x5A, 0x5A, 0x16, 0xC1}},
    {"read register 64 at 255", {0xFF, 0x00, 0x40, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0xCF}},
    {"counter reply", {0x02, 0x00, 0x50, 0x00, 0x04, 0x03, 0x02, 0x01, 0xFC, 0x12}},
    {"all zero", {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x40, 0x0B}},
};

// Modbus RTU, function 69 with a tunnelled frame, and exception replies.
const WireVector kModbusFrames[] = {
    {"identify",
     {0x01, 0x45, 0x00, 0x08, 0x01, 0xC8, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x32, 0x0C}},
    {"write config",
     {0x11, 0x45, 0x00, 0x08, 0x11, 0x67, 0x03, 0x10, 0xF0, 0xF0, 0xA5, 0xA5, 0xE4, 0x1D}},
    {"slave 247",
     {0xF7, 0x45, 0x00, 0x08, 0xF7, 0x00, 0x40, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0xC0, 0x83}},
    {"exception 4", {0x01, 0xC5, 0x04, 0x72, 0x93}},
    {"exception 1", {0x20, 0xC5, 0x01, 0xE2, 0x9A}},
};

TEST(Crc16Test, SerialFramesMatchAnotherImplementation) {
    for (const WireVector& v : kSerialFrames) {
        ASSERT_EQ(v.Wire.size(), zkwire::kSerialFrameSize) << v.What;
        zkwire::Frame frame{};
        std::copy_n(v.Wire.begin(), zkwire::kFrameSize, frame.begin());

        const auto encoded = zkwire::EncodeSerialFrame(frame);
        EXPECT_EQ(std::vector<std::uint8_t>(encoded.begin(), encoded.end()), v.Wire) << v.What;
        EXPECT_EQ(zkwire::DecodeSerialFrame(v.Wire), frame) << v.What;

        for (std::size_t crcByte : {zkwire::kFrameSize, zkwire::kFrameSize + 1}) {
            std::vector<std::uint8_t> damaged = v.Wire;
            damaged[crcByte] ^= 0x01;
            EXPECT_FALSE(zkwire::DecodeSerialFrame(damaged).has_value()) << v.What << crcByte;
        }
        std::vector<std::uint8_t> swapped = v.Wire;
        std::swap(swapped[zkwire::kFrameSize], swapped[zkwire::kFrameSize + 1]);
        if (swapped != v.Wire) {
            EXPECT_FALSE(zkwire::DecodeSerialFrame(swapped).has_value())
                << v.What << ": the CRC goes low byte first";
        }
    }
}

TEST(Crc16Test, ModbusFramesMatchAnotherImplementation) {
    for (const WireVector& v : kModbusFrames) {
        const std::span<const std::uint8_t> pdu(v.Wire.data(), v.Wire.size() - 2);
        EXPECT_EQ(zkwire::AppendCrc(pdu), v.Wire) << v.What;
        EXPECT_TRUE(zkwire::CrcMatches(v.Wire)) << v.What;
        std::vector<std::uint8_t> damaged = v.Wire;
        damaged[0] ^= 0x80;
        EXPECT_FALSE(zkwire::CrcMatches(damaged)) << v.What;
    }
}

}  // namespace
