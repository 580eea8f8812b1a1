#include "config/CalibrationConstants.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "config/ConfigTransfer.h"
#include "protocol/RangeCode.h"

namespace zk {

double RoundHalfEven(double x) {
    const double nearest = std::round(x);  // halves away from zero
    if (std::fabs(nearest - x) == 0.5) return 2.0 * std::round(x / 2.0);
    return nearest;
}

std::optional<std::int16_t> ComputeOffset(double zeroReading) {
    const double offset = -RoundHalfEven(zeroReading);
    if (!(offset >= std::numeric_limits<std::int16_t>::min() &&
          offset <= std::numeric_limits<std::int16_t>::max()))
        return std::nullopt;
    return static_cast<std::int16_t>(offset);
}

std::optional<GainConstants> ComputeCalibration(unsigned rangeCode, double zeroReading,
                                                double spanReading, double referenceValue) {
    const RangeFacts* range = RangeFactsOf(rangeCode);
    if (range == nullptr) return std::nullopt;
    if (spanReading == 0.0 || spanReading - zeroReading == 0.0 || referenceValue == 0.0)
        return std::nullopt;
    if (!ComputeOffset(zeroReading)) return std::nullopt;

    // Multiplied before dividing: a whole reading difference over a plain
    // reference gives gain x 10000 exactly, and its halves round as they should.
    const double scaledGain = (spanReading - zeroReading) * kCalibrationGainDivisor /
                              (referenceValue * range->ReferenceScale);
    const double gain = scaledGain / kCalibrationGainDivisor;
    if (!(gain > 0.0 && gain < range->GainLimit)) return std::nullopt;

    // The code the modules' firmware and the blocks already stored in the
    // field are made for: half a code added before rounding, so it lies
    // between gain x 10000 and one above. Under the higher limits a gain from
    // about 6.5535 up has no 16-bit code. Any gain above 0 codes to at least 1,
    // also one too small for the sum to show it in a double.
    const double code = std::max(1.0, RoundHalfEven(scaledGain + 0.5));
    if (code > std::numeric_limits<std::uint16_t>::max()) return std::nullopt;

    return GainConstants{static_cast<std::uint16_t>(code), kCalibrationGainDivisor,
                         range->ExponentCode};
}

CalibrationStoreResult StoreCalibrationBlock(ModuleLink& link, unsigned input, unsigned rangeCode,
                                             const CalibrationBlock& block) {
    const std::uint16_t start = CalBlockAddress(input, rangeCode);
    const CalibrationBytes bytes = EncodeCalibrationBlock(block);
    for (unsigned k = 0; k < bytes.size(); ++k) {
        const auto address = static_cast<std::uint16_t>(start + k);
        const ConfigByte written = WriteConfigByte(link, address, bytes[k]);
        if (written.Status != 0)
            return {CalibrationStoreOutcome::ExchangeFailed, k, written.Status, written.Text};
        const ConfigByte readBack = ReadConfigByte(link, address);
        if (readBack.Status != 0)
            return {CalibrationStoreOutcome::ExchangeFailed, k, readBack.Status, readBack.Text};
        if (readBack.Value != bytes[k])
            return {CalibrationStoreOutcome::ReadBackMismatch, k, 0, {}};
    }
    return {CalibrationStoreOutcome::Stored, static_cast<unsigned>(bytes.size()), 0, {}};
}

}  // namespace zk
