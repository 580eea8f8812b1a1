#pragma once

#include <cmath>
#include <cstdint>

namespace zktest {

// How far, in counts, a module may read from `truth` counts after its block
// was computed from readings `spanDifference` counts apart and stored with
// `gainCode`. The gain code lies between gain x 10000 and one above (half a
// code is added before rounding), so the reading is low by up to one part in
// the code. The offset is the zero reading rounded to whole counts, the
// reading is reported in whole counts, and the simulated module resolves
// each uncalibrated reading to 0.1 count, which also moves the gain.
inline double CalibratedReadingTolerance(double truth, double spanDifference,
                                         std::uint16_t gainCode) {
    const double gain = gainCode / 10000.0;
    const double codeStep = std::fabs(truth) / gainCode;
    const double measuredGain = 0.1 * std::fabs(truth) / std::fabs(spanDifference);
    const double offset = (0.5 + 0.1) / gain;
    const double reported = 0.5;
    return codeStep + measuredGain + offset + reported;
}

}  // namespace zktest
