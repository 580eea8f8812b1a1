#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "protocol/ConfigMap.h"
#include "zksim/Simulator.h"

namespace zksim {

using zk::cfgAinRangeBase;
using zk::cfgBaudCode;
using zk::cfgDinNegationBase;
using zk::cfgDoutInitialBase;
using zk::cfgDoutNegationBase;
using zk::cfgModuleAddress;

// The module's byte-wise configuration memory: pages 0-35 (page = high byte of
// the address). Cells outside read as 0xFF and refuse writes.
class ConfigMemory {
public:
    static constexpr unsigned kPages = 36;
    static constexpr std::size_t kSize = kPages * 256;

    // Factory contents: ranges 0 (voltage inputs) or 6 (current inputs),
    // negation masks 255, output initial state 0, identity calibration blocks,
    // every unused cell 0xFF.
    static ConfigMemory Factory(Model model, std::uint8_t address, std::uint8_t baudCode);
    // Exactly kSize bytes, else empty.
    static std::optional<ConfigMemory> FromBytes(std::span<const std::uint8_t> bytes);

    std::optional<std::uint8_t> Read(std::uint16_t address) const;
    bool Write(std::uint16_t address, std::uint8_t value);
    // Read() with 0xFF for cells outside the memory.
    std::uint8_t ReadOrErased(std::uint16_t address) const;
    std::span<const std::uint8_t> Bytes() const { return cells_; }

    // A 32-bit channel mask from the four digital groups' cells base, base+3, ...
    std::uint32_t GroupMask(std::uint16_t base) const;

private:
    ConfigMemory() = default;
    std::array<std::uint8_t, kSize> cells_{};
};

}  // namespace zksim
