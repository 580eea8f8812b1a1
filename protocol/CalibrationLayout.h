#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace zk {

// The calibration constants: one eight-byte block per analog input and range
// in configuration pages 30-35. Input i owns half a page (low bytes 0-127 for
// even i, 128-255 for odd i); the block of RangeCode r starts at 8r in it.
inline constexpr std::uint16_t kCalibrationAreaStart = 30 * 256;  // 7680
inline constexpr std::uint16_t kCalibrationAreaEnd = 36 * 256;    // one past the last cell
inline constexpr unsigned kCalibrationBlockSize = 8;
// Bytes 0-6 carry the constants; byte 7 belongs to the module.
inline constexpr unsigned kCalibrationStoredBytes = 7;
inline constexpr std::uint16_t kCalibrationGainDivisor = 10000;

constexpr std::uint16_t CalBlockAddress(unsigned input, unsigned rangeCode) {
    return static_cast<std::uint16_t>(kCalibrationAreaStart + 128 * input + 8 * rangeCode);
}

// The block's fields; multi-byte fields are stored low byte first:
// bytes 0-1 Offset, 2-3 GainCode, 4-5 GainDivisor, 6 ExponentCode.
struct CalibrationBlock {
    std::int16_t Offset = 0;
    std::uint16_t GainCode = kCalibrationGainDivisor;
    std::uint16_t GainDivisor = kCalibrationGainDivisor;
    std::uint8_t ExponentCode = 0x83;

    friend bool operator==(const CalibrationBlock&, const CalibrationBlock&) = default;
};

using CalibrationBytes = std::array<std::uint8_t, kCalibrationStoredBytes>;

constexpr CalibrationBytes EncodeCalibrationBlock(const CalibrationBlock& block) {
    const auto offset = static_cast<std::uint16_t>(block.Offset);
    return {static_cast<std::uint8_t>(offset),
            static_cast<std::uint8_t>(offset >> 8),
            static_cast<std::uint8_t>(block.GainCode),
            static_cast<std::uint8_t>(block.GainCode >> 8),
            static_cast<std::uint8_t>(block.GainDivisor),
            static_cast<std::uint8_t>(block.GainDivisor >> 8),
            block.ExponentCode};
}

constexpr CalibrationBlock DecodeCalibrationBlock(const CalibrationBytes& bytes) {
    return {static_cast<std::int16_t>(static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8)),
            static_cast<std::uint16_t>(bytes[2] | bytes[3] << 8),
            static_cast<std::uint16_t>(bytes[4] | bytes[5] << 8), bytes[6]};
}

}  // namespace zk
