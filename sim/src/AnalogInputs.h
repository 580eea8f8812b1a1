#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "CalibrationBlock.h"
#include "Counters.h"
#include "zksim/Simulator.h"

namespace zksim {

// A value as the firmware reports it: value = integer counts / 10^decimals.
struct ScaledReading {
    double Value = 0.0;
    unsigned Decimals = 0;
};

// The signal an input gets when its ModuleSpec names none: a constant inside
// the factory range.
AnalogSignal DefaultAnalogSignal(Model model, unsigned input);
// The error an input has when its ModuleSpec names none: a small gain and
// offset error to calibrate away.
InputSkew DefaultInputSkew(unsigned input);

// The twelve analog inputs' signals and front end.
class AnalogInputs {
public:
    // The signals' periods start at `since`.
    AnalogInputs(Model model, const std::vector<AnalogSignal>& signals,
                 const std::vector<InputSkew>& skews, SimClock::time_point since,
                 std::uint64_t noiseSeed);

    // The uncalibrated reading at `now` in counts of 1/ReferenceScale of the
    // range, with the input's skew, clamped to the converter's span and
    // resolved to 0.1 count.
    double RawCounts(unsigned input, std::uint8_t rangeCode, SimClock::time_point now);

    // What input `input` gets from `since` on. False for an input beyond AIN11.
    bool SetSignal(unsigned input, const AnalogSignal& signal, SimClock::time_point since);
    bool SetSkew(unsigned input, const InputSkew& skew);
    // Only for inputs 0-11.
    const AnalogSignal& Signal(unsigned input) const { return signals_[input]; }
    const InputSkew& Skew(unsigned input) const { return skews_[input]; }

private:
    double SignalValue(unsigned input, SimClock::time_point now);
    double NextNoise();  // uniform in [-1, 1]

    std::array<AnalogSignal, kSimulatedAnalogInputs> signals_{};
    std::array<InputSkew, kSimulatedAnalogInputs> skews_{};
    std::array<SimClock::time_point, kSimulatedAnalogInputs> since_{};
    std::uint64_t noiseState_;
};

// The firmware's correction: counts = (raw + Offset) * GainDivisor / GainCode,
// i.e. the raw counts less the zero reading, divided by the gain the block
// codes, reported with (ExponentCode AND 0x7F) decimals. A GainCode of 0,
// which no calibration stores, is taken as the identity gain.
ScaledReading CalibratedReading(double rawCounts, const CalibrationBlock& block);

}  // namespace zksim
