#pragma once

#include <cstdint>

#include "ConfigMemory.h"

namespace zksim {

// The firmware's view of the eight-byte block of one input and range.
struct CalibrationBlock {
    std::int16_t offset = 0;
    std::uint16_t gainCode = 10000;
    std::uint16_t gainDivisor = 10000;
    std::uint8_t exponentCode = 0x83;
};

inline constexpr std::uint16_t kCalibrationAreaStart = 30 * 256;

constexpr std::uint16_t CalBlockAddress(unsigned input, unsigned rangeCode) {
    return static_cast<std::uint16_t>(kCalibrationAreaStart + 128 * input + 8 * rangeCode);
}

CalibrationBlock ReadCalibrationBlock(const ConfigMemory& config, unsigned input, unsigned rangeCode);
void WriteCalibrationBlock(ConfigMemory& config, unsigned input, unsigned rangeCode, const CalibrationBlock& block);

}  // namespace zksim
