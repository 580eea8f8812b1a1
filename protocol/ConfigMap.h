#pragma once

#include <cstdint>

namespace zk {

// Page 0 of the configuration memory: the cells the settings windows edit.
inline constexpr std::uint16_t cfgAinRangeBase = 0;       // 0-11: RangeCode of AIN0-AIN11
inline constexpr std::uint16_t cfgDoutInitialBase = 32;   // DOUT initial state, group 0
inline constexpr std::uint16_t cfgDinNegationBase = 33;   // DIN negation, group 0
inline constexpr std::uint16_t cfgDoutNegationBase = 34;  // DOUT negation, group 0
inline constexpr std::uint16_t cfgBaudCode = 62;
inline constexpr std::uint16_t cfgModuleAddress = 63;

// The digital cells come in four groups of eight channels; group g holds its
// three masks at base + 3g (bit b = channel 8g + b).
inline constexpr unsigned kDigitalGroupCount = 4;
inline constexpr unsigned kDigitalGroupStride = 3;

constexpr std::uint16_t DigitalGroupCell(std::uint16_t base, unsigned group) {
    return static_cast<std::uint16_t>(base + kDigitalGroupStride * group);
}

constexpr std::uint16_t AinRangeCell(unsigned input) {
    return static_cast<std::uint16_t>(cfgAinRangeBase + input);
}

}  // namespace zk
