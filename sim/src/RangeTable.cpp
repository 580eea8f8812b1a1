/*
 * Looks up a measuring range's fixed properties by range code in a constant table, sending any
 * code past the table's end to entry 0.
 */
#include "RangeTable.h"

#include <array>

namespace zksim {

namespace {
// Indexed by range code. Codes 0-6 are bipolar and 7-13 are single-sided; codes 6 and 13 are the
// current ranges, all others voltage.
constexpr std::array<RangeInfo, kRangeCount> kRanges{{
    {10.0, true, false, 1000.0, 0x83},
    {5.0, true, false, 1000.0, 0x83},
    {2.0, true, false, 1000.0, 0x83},
    {1.0, true, false, 10000.0, 0x84},
    {0.5, true, false, 10000.0, 0x84},
    {0.2, true, false, 10000.0, 0x84},
    {25.0, true, true, 1000.0, 0x86},
    {10.0, false, false, 1000.0, 0x83},
    {5.0, false, false, 1000.0, 0x83},
    {2.0, false, false, 1000.0, 0x83},
    {1.0, false, false, 10000.0, 0x84},
    {0.5, false, false, 10000.0, 0x84},
    {0.2, false, false, 10000.0, 0x84},
    {20.0, false, true, 1000.0, 0x86},
}};
}  // namespace

RangeInfo RangeInfoOf(std::uint8_t rangeCode) {
    // Example: code 20 is not below 14, so it reads entry 0, the bipolar 10 V range.
    return kRanges[rangeCode < kRangeCount ? rangeCode : 0];
}

}  // namespace zksim
