#pragma once

#include <cstdint>
#include <string_view>

namespace zk {

// What is known of a measuring range, by RangeCode 0-13 (one configuration
// cell per analog input). Codes above 13 are no range.
struct RangeFacts {
    std::string_view Text;      // the range's name: "+/- 10V ss", ..., "20mA st"
    bool Bipolar;               // "ss" ranges measure both signs
    bool Current;               // unit mA (else V)
    double FullScale;           // in the range's unit
    double ReferenceScale;      // counts per unit of the calibration: 1000 or 10000
    double GainLimit;           // largest gain a calibration may store
    std::uint8_t ExponentCode;  // ExponentCode of the range's calibration block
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
