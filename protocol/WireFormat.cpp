/*
 * Converts Trelbus-2 frames to and from their byte forms: ten bytes with a CRC-16/MODBUS on a
 * serial line, or ten bytes led by a 16-bit sequence number in a datagram. AppendCrc and
 * CrcMatches work on any Modbus RTU unit, and DecodeSerialFrame uses CrcMatches, so encoding and
 * checking agree on the low-byte-first CRC order.
 */
#include "protocol/WireFormat.h"

#include <algorithm>

#include "protocol/Crc16.h"

namespace zkwire {

std::array<std::uint8_t, kSerialFrameSize> EncodeSerialFrame(const Frame& frame) {
    std::array<std::uint8_t, kSerialFrameSize> out{};
    std::copy(frame.begin(), frame.end(), out.begin());
    // The CRC covers only the eight frame bytes and follows them, low byte first.
    const std::uint16_t crc = Crc16Modbus(frame);
    out[kFrameSize] = static_cast<std::uint8_t>(crc & 0xFF);
    out[kFrameSize + 1] = static_cast<std::uint8_t>(crc >> 8);
    return out;
}

std::optional<Frame> DecodeSerialFrame(std::span<const std::uint8_t> bytes) {
    // Any size other than ten is rejected before the CRC is computed.
    if (bytes.size() != kSerialFrameSize || !CrcMatches(bytes)) return std::nullopt;
    Frame frame{};
    std::copy_n(bytes.begin(), kFrameSize, frame.begin());
    return frame;
}

std::array<std::uint8_t, kDatagramSize> EncodeDatagram(const Datagram& datagram) {
    std::array<std::uint8_t, kDatagramSize> out{};
    out[0] = static_cast<std::uint8_t>(datagram.Sequence & 0xFF);
    out[1] = static_cast<std::uint8_t>(datagram.Sequence >> 8);
    std::copy(datagram.Frame.begin(), datagram.Frame.end(), out.begin() + 2);
    return out;
}

std::optional<Datagram> DecodeDatagram(std::span<const std::uint8_t> bytes) {
    if (bytes.size() != kDatagramSize) return std::nullopt;
    Datagram datagram;
    // The sequence number is little-endian: bytes 0x34, 0x12 give 0x1234. A datagram carries no
    // checksum, so only its size is checked.
    datagram.Sequence = static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8));
    std::copy_n(bytes.begin() + 2, kFrameSize, datagram.Frame.begin());
    return datagram;
}

std::vector<std::uint8_t> AppendCrc(std::span<const std::uint8_t> pdu) {
    std::vector<std::uint8_t> out(pdu.begin(), pdu.end());
    const std::uint16_t crc = Crc16Modbus(pdu);
    out.push_back(static_cast<std::uint8_t>(crc & 0xFF));
    out.push_back(static_cast<std::uint8_t>(crc >> 8));
    return out;
}

bool CrcMatches(std::span<const std::uint8_t> adu) {
    // Fewer than three bytes cannot hold a CRC plus at least one data byte.
    if (adu.size() < 3) return false;
    const std::uint16_t crc = Crc16Modbus(adu.first(adu.size() - 2));
    return adu[adu.size() - 2] == (crc & 0xFF) && adu[adu.size() - 1] == (crc >> 8);
}

}  // namespace zkwire
