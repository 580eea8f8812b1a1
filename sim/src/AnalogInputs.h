#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "CalibrationBlock.h"
#include "zksim/Simulator.h"

namespace zksim {

// A value as the firmware reports it: value = integer counts / 10^decimals.
struct ScaledReading {
    double value = 0.0;
    unsigned decimals = 0;
};

// The signal an input gets when its ModuleSpec names none: a constant inside
// the factory range, with a small gain and offset error to calibrate away.
AnalogSignal DefaultAnalogSignal(Model model, unsigned input);

// The twelve analog inputs' signals and front end.
class AnalogInputs {
public:
    AnalogInputs(Model model, const std::vector<AnalogSignal>& signals, std::uint64_t noiseSeed);

    // The uncalibrated reading in counts of 1/ReferenceScale of the range,
    // with the input's errors, clamped to the converter's span and resolved to
    // 0.1 count.
    double RawCounts(unsigned input, std::uint8_t rangeCode, double seconds);

    // What input `input` gets from now on. False for an input beyond AIN11.
    bool SetSignal(unsigned input, const AnalogSignal& signal);

private:
    double SignalValue(unsigned input, double seconds);
    double NextNoise();  // uniform in [-1, 1]

    std::array<AnalogSignal, 12> signals_{};
    std::uint64_t noiseState_;
};

// The firmware's correction: counts = (raw + Offset) * GainDivisor / GainCode,
// reported with (ExponentCode AND 0x7F) decimals. A GainCode of 0 is taken as
// the identity gain.
ScaledReading CalibratedReading(double rawCounts, const CalibrationBlock& block);

}  // namespace zksim
