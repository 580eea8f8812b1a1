#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace zkwire {

// A Trelbus-2 frame: address, command, parameter, D1..D5.
inline constexpr std::size_t kFrameSize = 8;
using Frame = std::array<std::uint8_t, kFrameSize>;
// Positions in a frame; D2..D5 follow D1.
inline constexpr std::size_t kFrameAddress = 0;
inline constexpr std::size_t kFrameCommand = 1;
inline constexpr std::size_t kFrameParameter = 2;
inline constexpr std::size_t kFrameD1 = 3;
inline constexpr std::size_t kFrameD2 = 4;
inline constexpr std::size_t kFrameD3 = 5;

// Serial line, both directions: the 8 frame bytes and their CRC-16/MODBUS, low
// byte first.
inline constexpr std::size_t kSerialFrameSize = kFrameSize + 2;
std::array<std::uint8_t, kSerialFrameSize> EncodeSerialFrame(const Frame& frame);
// Empty when the size or the CRC is wrong.
std::optional<Frame> DecodeSerialFrame(std::span<const std::uint8_t> bytes);

// A character on a serial line: 1 start bit, 8 data bits, the parity bit if
// any, the stop bits; speed in Bd, above 0.
constexpr std::chrono::nanoseconds CharacterTime(std::uint32_t baud, bool parityBit,
                                                 unsigned stopBits) {
    const unsigned bits = 1 + 8 + (parityBit ? 1 : 0) + stopBits;
    return std::chrono::nanoseconds(std::int64_t{1'000'000'000} * bits / baud);
}

// Modbus RTU: a frame ends with 3.5 character times of silence, and the next
// one begins no sooner.
constexpr std::chrono::nanoseconds FrameSilence(std::chrono::nanoseconds character) {
    return character * 7 / 2;
}

// The longest pause between two characters of one transmission: what
// follows the end of a frame sooner came with it.
constexpr std::chrono::nanoseconds CharacterGap(std::chrono::nanoseconds character) {
    return character * 3 / 2;
}

// Datagram (UDP and the virtual cards' local sockets), both directions: a
// 16-bit sequence number, low byte first, then the 8 frame bytes.
inline constexpr std::size_t kDatagramSize = 2 + kFrameSize;
struct Datagram {
    std::uint16_t Sequence = 0;
    zkwire::Frame Frame{};
};
std::array<std::uint8_t, kDatagramSize> EncodeDatagram(const Datagram& datagram);
std::optional<Datagram> DecodeDatagram(std::span<const std::uint8_t> bytes);

// Modbus RTU with Trelbus-2 frames tunnelled in user function 69:
//   request/reply: slave, 69, 0, 8, frame[8], CRC lo, CRC hi  (14 bytes)
//   exception:     slave, 69 | 0x80, exception code, CRC lo, CRC hi (5 bytes)
inline constexpr std::uint8_t kModbusFunction = 69;
inline constexpr std::uint8_t kModbusExceptionFlag = 0x80;
inline constexpr std::size_t kModbusFrameSize = 4 + kFrameSize + 2;
inline constexpr std::size_t kModbusExceptionSize = 5;
// Appends the CRC to a PDU that starts with the slave address.
std::vector<std::uint8_t> AppendCrc(std::span<const std::uint8_t> pdu);
// True when the last two bytes are the CRC of the others.
bool CrcMatches(std::span<const std::uint8_t> adu);

}  // namespace zkwire
