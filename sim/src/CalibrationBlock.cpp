#include "CalibrationBlock.h"

namespace zksim {

CalibrationBlock ReadCalibrationBlock(const ConfigMemory& config, unsigned input, unsigned rangeCode) {
    const std::uint16_t base = CalBlockAddress(input, rangeCode);
    const auto byte = [&](unsigned k) { return config.ReadOrErased(static_cast<std::uint16_t>(base + k)); };
    CalibrationBlock block;
    block.offset = static_cast<std::int16_t>(static_cast<std::uint16_t>(byte(0) | (byte(1) << 8)));
    block.gainCode = static_cast<std::uint16_t>(byte(2) | (byte(3) << 8));
    block.gainDivisor = static_cast<std::uint16_t>(byte(4) | (byte(5) << 8));
    block.exponentCode = byte(6);
    return block;
}

void WriteCalibrationBlock(ConfigMemory& config, unsigned input, unsigned rangeCode, const CalibrationBlock& block) {
    const std::uint16_t base = CalBlockAddress(input, rangeCode);
    const auto offset = static_cast<std::uint16_t>(block.offset);
    const std::uint8_t bytes[7] = {
        static_cast<std::uint8_t>(offset & 0xFF),          static_cast<std::uint8_t>(offset >> 8),
        static_cast<std::uint8_t>(block.gainCode & 0xFF),  static_cast<std::uint8_t>(block.gainCode >> 8),
        static_cast<std::uint8_t>(block.gainDivisor & 0xFF), static_cast<std::uint8_t>(block.gainDivisor >> 8),
        block.exponentCode};
    for (unsigned k = 0; k < 7; ++k) config.Write(static_cast<std::uint16_t>(base + k), bytes[k]);
}

}  // namespace zksim
