/*
 * Models each simulated analog input as a waveform plus a gain and offset error, and turns it into
 * the converter counts the firmware would read. RawCounts is the entry point: it evaluates
 * SignalValue at the given time, which draws noise from the one xorshift state all inputs share,
 * then scales by the range, applies the skew and saturates. CalibratedReading then applies a
 * stored calibration block to such counts. SetSignal restarts an input's waveform phase; SetSkew
 * leaves the phase alone.
 */
#include "AnalogInputs.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "protocol/RangeCode.h"

namespace zksim {

AnalogSignal DefaultAnalogSignal(Model model, unsigned input) {
    AnalogSignal signal;
    signal.Shape = SignalShape::Constant;
    // Current inputs default to 4, 6 ... 14, repeating every six inputs (input 7 gets 6.0);
    // voltage inputs get 1.0 plus 0.25 per input (input 3 gets 1.75).
    signal.Level = zk::IsCurrentInput(model, input) ? 4.0 + 2.0 * (input % 6) : 1.0 + 0.25 * input;
    return signal;
}

InputSkew DefaultInputSkew(unsigned input) {
    // Gain error of 0.1 to 0.3 percent and offset of -2 to +2 counts; input 4 gets gain 1.002 and
    // offset 2.0.
    return {1.0 + 0.001 * (input % 3 + 1), static_cast<double>(input % 5) - 2.0};
}

AnalogInputs::AnalogInputs(Model model, const std::vector<AnalogSignal>& signals,
                           const std::vector<InputSkew>& skews, SimClock::time_point since,
                           std::uint64_t noiseSeed)
    : noiseState_(noiseSeed | 1) {
    for (unsigned input = 0; input < kSimulatedAnalogInputs; ++input) {
        // Inputs the caller's vectors don't reach get the defaults, so short or empty vectors are
        // allowed.
        signals_[input] =
            input < signals.size() ? signals[input] : DefaultAnalogSignal(model, input);
        skews_[input] = input < skews.size() ? skews[input] : DefaultInputSkew(input);
        since_[input] = since;
    }
}

bool AnalogInputs::SetSignal(unsigned input, const AnalogSignal& signal,
                             SimClock::time_point since) {
    if (input >= kSimulatedAnalogInputs) return false;
    signals_[input] = signal;
    since_[input] = since;
    return true;
}

bool AnalogInputs::SetSkew(unsigned input, const InputSkew& skew) {
    if (input >= kSimulatedAnalogInputs) return false;
    skews_[input] = skew;
    return true;
}

double AnalogInputs::NextNoise() {
    // xorshift64*
    noiseState_ ^= noiseState_ >> 12;
    noiseState_ ^= noiseState_ << 25;
    noiseState_ ^= noiseState_ >> 27;
    const std::uint64_t bits = noiseState_ * 0x2545F4914F6CDD1DULL;
    // The top 53 bits times 2^-52 span [0, 2); subtracting 1 gives [-1, 1).
    return static_cast<double>(bits >> 11) * 0x1.0p-52 - 1.0;
}

double AnalogInputs::SignalValue(unsigned input, SimClock::time_point now) {
    const AnalogSignal& signal = signals_[input];
    const double seconds = std::chrono::duration<double>(now - since_[input]).count();
    // A zero or negative period counts as one second, which also keeps the division below defined.
    const double period = signal.PeriodSeconds > 0 ? signal.PeriodSeconds : 1.0;
    // Example: 12.5 s after since with a 10 s period gives phase 0.25; before since the seconds
    // are negative and the floor still leaves the phase in [0, 1).
    const double phase = seconds / period - std::floor(seconds / period);  // 0 <= phase < 1
    double value = signal.Level;
    switch (signal.Shape) {
        case SignalShape::Constant:
            break;
        case SignalShape::Ramp:
            // The ramp runs from Level - Amplitude up to just under Level + Amplitude; at phase
            // 0.25 it is Level - Amplitude/2.
            value += signal.Amplitude * (2.0 * phase - 1.0);
            break;
        case SignalShape::Sine:
            value += signal.Amplitude * std::sin(2.0 * std::numbers::pi * phase);
            break;
        case SignalShape::Square:
            value += phase < 0.5 ? signal.Amplitude : -signal.Amplitude;
            break;
    }
    // The generator advances only for inputs with noise, so quiet inputs don't change the sequence
    // the noisy ones see.
    if (signal.Noise > 0) value += signal.Noise * NextNoise();
    return value;
}

double AnalogInputs::RawCounts(unsigned input, std::uint8_t rangeCode, SimClock::time_point now) {
    if (input >= kSimulatedAnalogInputs) return 0.0;
    // Codes above 13 have no range; the firmware measures them as code 0.
    const zk::RangeFacts& range =
        *zk::RangeFactsOf(rangeCode < zk::kRangeCodeCount ? rangeCode : 0);
    const InputSkew& skew = skews_[input];
    double raw = SignalValue(input, now) * range.ReferenceScale * skew.Gain + skew.Offset;
    // The converter saturates a quarter beyond full scale.
    const double top = 1.25 * range.FullScale * range.ReferenceScale;
    // Unipolar ranges may go only 5 percent of full scale below zero; bipolar ones go as far below
    // as above.
    const double bottom = range.Bipolar ? -top : -0.05 * range.FullScale * range.ReferenceScale;
    raw = std::clamp(raw, bottom, top);
    // A NaN passes through std::clamp unchanged, so it is caught here and read as 0.
    if (!std::isfinite(raw)) raw = 0.0;
    // Keeps a tenth of a count: 1234.56 becomes 1234.6.
    return std::round(raw * 10.0) / 10.0;
}

ScaledReading CalibratedReading(double rawCounts, const CalibrationBlock& block) {
    // A GainCode of 0 falls back to GainDivisor, i.e. gain 1; if both are 0 the reading is 0.
    const double gainCode = block.GainCode != 0 ? block.GainCode : block.GainDivisor;
    const double counts =
        gainCode != 0 ? (rawCounts + block.Offset) * block.GainDivisor / gainCode : 0.0;
    const unsigned decimals = block.ExponentCode & 0x7Fu;
    // Example: raw 1000 with Offset -10 and equal gain fields gives 990 counts; with 2 decimals
    // the value is 9.9.
    return {std::round(counts) / std::pow(10.0, decimals), decimals};
}

}  // namespace zksim
