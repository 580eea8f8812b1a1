#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace zkwire {

// CRC-16/MODBUS: polynomial 0xA001 (reflected 0x8005), initial 0xFFFF, no final
// XOR. Sent low byte first.
std::uint16_t Crc16Modbus(std::span<const std::uint8_t> bytes);

}  // namespace zkwire
