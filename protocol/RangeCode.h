#pragma once

#include <cstdint>
#include <string_view>

namespace zk {

// What is known of a measuring range, by RangeCode 0-13 (one configuration
// cell per analog input). Codes above 13 are no range.
struct RangeFacts {
    std::string_view text;      // the range's name: "+/- 10V ss", ..., "20mA st"
    bool bipolar;               // "ss" ranges measure both signs
    bool current;               // unit mA (else V)
    double fullScale;           // in the range's unit
    double referenceScale;      // counts per unit of the calibration: 1000 or 10000
    double gainLimit;           // largest gain a calibration may store
    std::uint8_t exponentCode;  // ExponentCode of the range's calibration block
};

inline constexpr unsigned kRangeCodeCount = 14;

// Null for a code above 13.
const RangeFacts* RangeFactsOf(unsigned rangeCode);

// Codes 6 and 13 measure current.
constexpr bool IsCurrentRange(unsigned rangeCode) { return rangeCode == 6 || rangeCode == 13; }

// "mA" for the current ranges, "V" for every other code.
constexpr std::string_view RangeUnit(unsigned rangeCode) {
    return IsCurrentRange(rangeCode) ? "mA" : "V";
}

}  // namespace zk
