/*
 * Keeps the facts of each measuring range in a table indexed by range code, and hands out a
 * pointer to a row, or null for a code past the table.
 */
#include "protocol/RangeCode.h"

#include <array>

namespace zk {
namespace {

// The rows follow codes 0-13: the bipolar ranges first, then the unipolar ones, each group ending
// with its current range. The 1 V-200 mV ranges use scale 10000 and code 0x84, the larger voltage
// ranges 1000 and 0x83, and the current ranges 0x86.
constexpr std::array<RangeFacts, kRangeCodeCount> kRanges{{
    {"+/- 10V ss", true, false, 10.0, 1000.0, 6.5534, 0x83},
    {"+/- 5V ss", true, false, 5.0, 1000.0, 6.5534, 0x83},
    {"+/- 2V ss", true, false, 2.0, 1000.0, 6.5534, 0x83},
    {"+/- 1V ss", true, false, 1.0, 10000.0, 65.534, 0x84},
    {"+/- 500mV ss", true, false, 0.5, 10000.0, 65.534, 0x84},
    {"+/- 200mV ss", true, false, 0.2, 10000.0, 65.534, 0x84},
    {"+/- 25mA ss", true, true, 25.0, 1000.0, 6.5534, 0x86},
    {"10V st", false, false, 10.0, 1000.0, 6.5534, 0x83},
    {"5V st", false, false, 5.0, 1000.0, 6.5534, 0x83},
    {"2V st", false, false, 2.0, 1000.0, 6.5534, 0x83},
    {"1V st", false, false, 1.0, 10000.0, 65.534, 0x84},
    {"500mV st", false, false, 0.5, 10000.0, 65.534, 0x84},
    {"200mV st", false, false, 0.2, 10000.0, 65.534, 0x84},
    {"20mA st", false, true, 20.0, 1000.0, 65.534, 0x86},
}};

// Ties the table to IsCurrentRange, which hard-codes codes 6 and 13.
static_assert(kRanges[6].Current && kRanges[13].Current);

}  // namespace

// Code 14 or above gets null, so callers must check before dereferencing.
const RangeFacts* RangeFactsOf(unsigned rangeCode) {
    return rangeCode < kRangeCodeCount ? &kRanges[rangeCode] : nullptr;
}

}  // namespace zk
