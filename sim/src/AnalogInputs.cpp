#include "AnalogInputs.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "protocol/RangeCode.h"

namespace zksim {

AnalogSignal DefaultAnalogSignal(Model model, unsigned input) {
    AnalogSignal signal;
    signal.shape = SignalShape::Constant;
    signal.level = zk::IsCurrentInput(model, input) ? 4.0 + 2.0 * (input % 6) : 1.0 + 0.25 * input;
    signal.gainError = 1.0 + 0.001 * (input % 3 + 1);
    signal.offsetError = static_cast<double>(input % 5) - 2.0;
    return signal;
}

AnalogInputs::AnalogInputs(Model model, const std::vector<AnalogSignal>& signals,
                           std::uint64_t noiseSeed)
    : noiseState_(noiseSeed | 1) {
    for (unsigned input = 0; input < signals_.size(); ++input)
        signals_[input] =
            input < signals.size() ? signals[input] : DefaultAnalogSignal(model, input);
}

bool AnalogInputs::SetSignal(unsigned input, const AnalogSignal& signal) {
    if (input >= signals_.size()) return false;
    signals_[input] = signal;
    return true;
}

double AnalogInputs::NextNoise() {
    // xorshift64*
    noiseState_ ^= noiseState_ >> 12;
    noiseState_ ^= noiseState_ << 25;
    noiseState_ ^= noiseState_ >> 27;
    const std::uint64_t bits = noiseState_ * 0x2545F4914F6CDD1DULL;
    return static_cast<double>(bits >> 11) * 0x1.0p-52 - 1.0;
}

double AnalogInputs::SignalValue(unsigned input, double seconds) {
    const AnalogSignal& signal = signals_[input];
    switch (signal.shape) {
        case SignalShape::Constant:
            return signal.level;
        case SignalShape::Sine: {
            const double period = signal.periodSeconds > 0 ? signal.periodSeconds : 1.0;
            return signal.level +
                   signal.amplitude * std::sin(2.0 * std::numbers::pi * seconds / period);
        }
        case SignalShape::Noise:
            return signal.level + signal.amplitude * NextNoise();
    }
    return signal.level;
}

double AnalogInputs::RawCounts(unsigned input, std::uint8_t rangeCode, double seconds) {
    if (input >= signals_.size()) return 0.0;
    // Codes above 13 have no range; the firmware measures them as code 0.
    const zk::RangeFacts& range =
        *zk::RangeFactsOf(rangeCode < zk::kRangeCodeCount ? rangeCode : 0);
    const AnalogSignal& signal = signals_[input];
    double raw =
        SignalValue(input, seconds) * range.referenceScale * signal.gainError + signal.offsetError;
    // The converter saturates a quarter beyond full scale.
    const double top = 1.25 * range.fullScale * range.referenceScale;
    const double bottom = range.bipolar ? -top : -0.05 * range.fullScale * range.referenceScale;
    raw = std::clamp(raw, bottom, top);
    if (!std::isfinite(raw)) raw = 0.0;
    return std::round(raw * 10.0) / 10.0;
}

ScaledReading CalibratedReading(double rawCounts, const CalibrationBlock& block) {
    const double gainCode = block.GainCode != 0 ? block.GainCode : block.GainDivisor;
    const double counts =
        gainCode != 0 ? (rawCounts + block.Offset) * block.GainDivisor / gainCode : 0.0;
    const unsigned decimals = block.ExponentCode & 0x7Fu;
    return {std::round(counts) / std::pow(10.0, decimals), decimals};
}

}  // namespace zksim
