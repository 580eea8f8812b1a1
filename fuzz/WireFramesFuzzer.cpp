// The frame codecs every library and the simulator share: serial frames,
// Modbus CRC checks and datagrams, on any bytes. The CRC is checked against a
// bit-by-bit computation written here from the polynomial, not the table the
// code uses.

#include <algorithm>
#include <cstdlib>

#include "protocol/Crc16.h"
#include "protocol/WireFormat.h"

namespace {

// Reflected CRC-16, one bit at a time: start 0xFFFF, shift right, and XOR 0xA001 whenever a 1 bit
// falls out. Empty input gives 0xFFFF.
std::uint16_t BitwiseCrc(std::span<const std::uint8_t> bytes) {
    std::uint16_t crc = 0xFFFF;
    for (const std::uint8_t byte : bytes) {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit) {
            const bool low = (crc & 1) != 0;
            crc = static_cast<std::uint16_t>(crc >> 1);
            if (low) crc ^= 0xA001;
        }
    }
    return crc;
}

// Needs at least one byte before the two CRC bytes, which are stored low byte first: a CRC of
// 0x1234 ends the bytes with 0x34, 0x12.
bool CrcAtEnd(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < 3) return false;
    const std::uint16_t crc = BitwiseCrc(bytes.first(bytes.size() - 2));
    return bytes[bytes.size() - 2] == (crc & 0xFF) && bytes[bytes.size() - 1] == (crc >> 8);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    // The table-driven CRC must equal the bitwise one for every input, empty included.
    if (zkwire::Crc16Modbus(bytes) != BitwiseCrc(bytes)) std::abort();
    if (zkwire::CrcMatches(bytes) != CrcAtEnd(bytes)) std::abort();

    const auto frame = zkwire::DecodeSerialFrame(bytes);
    // A serial frame decodes only at exactly kSerialFrameSize bytes with a right trailing CRC, and
    // re-encoding it must give back the same bytes.
    if (frame.has_value() != (size == zkwire::kSerialFrameSize && CrcAtEnd(bytes))) std::abort();
    if (frame) {
        const auto encoded = zkwire::EncodeSerialFrame(*frame);
        if (!std::equal(encoded.begin(), encoded.end(), bytes.begin(), bytes.end())) std::abort();
    }

    const auto datagram = zkwire::DecodeDatagram(bytes);
    if (datagram.has_value() != (size == zkwire::kDatagramSize)) std::abort();
    if (datagram) {
        // The sequence is the first two bytes read little-endian: 0x34, 0x12 gives 0x1234.
        if (datagram->Sequence != (bytes[0] | bytes[1] << 8)) std::abort();
        const auto encoded = zkwire::EncodeDatagram(*datagram);
        if (!std::equal(encoded.begin(), encoded.end(), bytes.begin(), bytes.end())) std::abort();
    }

    // AppendCrc keeps the bytes and adds the CRC low byte first, even for empty input, which gains
    // 0xFF, 0xFF.
    const auto withCrc = zkwire::AppendCrc(bytes);
    const std::uint16_t crc = BitwiseCrc(bytes);
    if (withCrc.size() != size + 2 || withCrc[size] != (crc & 0xFF) ||
        withCrc[size + 1] != crc >> 8 || !std::equal(bytes.begin(), bytes.end(), withCrc.begin()))
        std::abort();
    return 0;
}
