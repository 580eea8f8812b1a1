#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace zk {

// The one-byte speed code that the module keeps in its configuration memory.
// The same codes are the positions of the connection window's speed list.
inline constexpr unsigned kBaudCodeCount = 9;
inline constexpr std::array<std::uint32_t, kBaudCodeCount> kBaudCodeSpeeds{
    600, 1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};
inline constexpr std::uint8_t kDefaultBaudCode = 4;  // 9600 Bd

// Speed in Bd of a BaudCode; 0 for a code outside the table.
constexpr std::uint32_t BaudOfCode(unsigned code) {
    return code < kBaudCodeCount ? kBaudCodeSpeeds[code] : 0;
}

// BaudCode of a speed; empty for a speed that has no code.
constexpr std::optional<std::uint8_t> BaudCodeOf(std::uint32_t baud) {
    for (unsigned code = 0; code < kBaudCodeCount; ++code)
        if (kBaudCodeSpeeds[code] == baud) return static_cast<std::uint8_t>(code);
    return std::nullopt;
}

}  // namespace zk
