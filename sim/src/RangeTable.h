#pragma once

#include <cstdint>

namespace zksim {

// What the firmware knows of a measuring range (RangeCode 0-13).
struct RangeInfo {
    double fullScale;        // in the range's unit (V or mA)
    bool bipolar;            // "ss" ranges measure both signs
    bool current;            // unit mA
    double referenceScale;   // raw counts per unit: 1000 (mV, uA) or 10000 (0.1 mV)
    std::uint8_t exponentCode;  // factory ExponentCode of the range's calibration block
};

inline constexpr unsigned kRangeCount = 14;

// Codes above 13 have no range; the firmware measures them as code 0.
RangeInfo RangeInfoOf(std::uint8_t rangeCode);

}  // namespace zksim
