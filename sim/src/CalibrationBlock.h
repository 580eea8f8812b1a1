#pragma once

#include "ConfigMemory.h"
#include "protocol/CalibrationLayout.h"

namespace zksim {

using zk::CalBlockAddress;
using zk::CalibrationBlock;

// The block of one input and range as the firmware reads it from the
// configuration memory (bytes 0-6; byte 7 is not part of it).
CalibrationBlock ReadCalibrationBlock(const ConfigMemory& config, unsigned input,
                                      unsigned rangeCode);
void WriteCalibrationBlock(ConfigMemory& config, unsigned input, unsigned rangeCode,
                           const CalibrationBlock& block);

}  // namespace zksim
