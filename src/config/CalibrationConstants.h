#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "protocol/CalibrationLayout.h"

namespace zk {

class ModuleLink;

// x rounded to the nearest integer, an exact half to the even neighbour
// (2.5 -> 2, 3.5 -> 4, -2.5 -> -2).
double RoundHalfEven(double x);

// The zero point's constant: minus the uncalibrated reading of the shorted
// input, rounded. Empty when that does not fit the block's signed 16 bits
// (the reading cannot be a shorted input's).
std::optional<std::int16_t> ComputeOffset(double zeroReading);

// The span point's constants.
struct GainConstants {
    std::uint16_t GainCode = kCalibrationGainDivisor;
    std::uint16_t GainDivisor = kCalibrationGainDivisor;
    std::uint8_t ExponentCode = 0;

    friend bool operator==(const GainConstants&, const GainConstants&) = default;
};

// The gain of the input in range `rangeCode` from its uncalibrated readings
// shorted and with `referenceValue` (V or mA, as typed) applied. Empty for a
// measurement error: no range of that code, a span reading of 0, no
// difference between the readings, a reference of 0, a gain outside
// 0 < gain < the range's limit, a gain whose code does not fit 16 bits, or a
// zero reading whose offset does not fit the block. GainCode is
// RoundHalfEven(gain x 10000 + 0.5).
std::optional<GainConstants> ComputeCalibration(unsigned rangeCode, double zeroReading,
                                                double spanReading, double referenceValue);

enum class CalibrationStoreOutcome { Stored, ExchangeFailed, ReadBackMismatch };

struct CalibrationStoreResult {
    CalibrationStoreOutcome Outcome = CalibrationStoreOutcome::Stored;
    // The byte 0-6 whose write or read-back failed; 7 when all were stored.
    unsigned Byte = 0;
    // After an exchange failure: its status and the library's text.
    std::uint8_t Status = 0;
    std::string Text;
};

// Stores bytes 0-6 of the block of `input` (0-11) and `rangeCode` (0-13) in
// order, each written and read back, and stops at the first failed exchange
// or differing byte; the bytes stored before it stay. Byte 7 is the module's
// and is never written.
CalibrationStoreResult StoreCalibrationBlock(ModuleLink& link, unsigned input, unsigned rangeCode,
                                             const CalibrationBlock& block);

}  // namespace zk
