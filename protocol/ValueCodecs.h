#pragma once

#include <cstdint>

namespace zk {

// Three magnitude bytes (bit 7 of `high` is the sign) and a decimal-places
// byte (bit 7 ignored) to a number: +-magnitude / 10^(exponent & 0x7F).
double DecodeScaledValue(std::uint8_t low, std::uint8_t middle, std::uint8_t high,
                         std::uint8_t exponent);

// Four bytes, byte0 the lowest, to an unsigned 32-bit value.
constexpr std::uint32_t PackLong(std::uint8_t byte0, std::uint8_t byte1, std::uint8_t byte2,
                                 std::uint8_t byte3) {
    return std::uint32_t{byte0} | (std::uint32_t{byte1} << 8) | (std::uint32_t{byte2} << 16) |
           (std::uint32_t{byte3} << 24);
}

}  // namespace zk
