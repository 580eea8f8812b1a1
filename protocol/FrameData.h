#pragma once

#include <array>
#include <cstdint>

namespace zk {

// The five data bytes of a Trelbus-2 frame.
struct FrameData {
    std::uint8_t D1 = 0;
    std::uint8_t D2 = 0;
    std::uint8_t D3 = 0;
    std::uint8_t D4 = 0;
    std::uint8_t D5 = 0;

    friend bool operator==(const FrameData&, const FrameData&) = default;
};

// Request and reply slots between the tool and a driver library: one byte per
// 32-bit slot, in the low 8 bits.
inline constexpr std::size_t kSlotBufferSize = 1024;
using SlotBuffer = std::array<std::uint32_t, kSlotBufferSize>;

}  // namespace zk
