/*
 * Moves calibration blocks between their encoded bytes in the configuration memory and
 * CalibrationBlock values, one block per input and range at the address CalBlockAddress gives.
 */
#include "CalibrationBlock.h"

namespace zksim {

CalibrationBlock ReadCalibrationBlock(const ConfigMemory& config, unsigned input,
                                      unsigned rangeCode) {
    const std::uint16_t base = CalBlockAddress(input, rangeCode);
    zk::CalibrationBytes bytes{};
    for (unsigned k = 0; k < bytes.size(); ++k)
        bytes[k] = config.ReadOrErased(static_cast<std::uint16_t>(base + k));
    return zk::DecodeCalibrationBlock(bytes);
}

void WriteCalibrationBlock(ConfigMemory& config, unsigned input, unsigned rangeCode,
                           const CalibrationBlock& block) {
    const std::uint16_t base = CalBlockAddress(input, rangeCode);
    const zk::CalibrationBytes bytes = zk::EncodeCalibrationBlock(block);
    for (unsigned k = 0; k < bytes.size(); ++k)
        config.Write(static_cast<std::uint16_t>(base + k), bytes[k]);
}

}  // namespace zksim
