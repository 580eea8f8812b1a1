#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zk {

// The kind of an analog input as the range boxes offer it, by the letter
// that names it.
enum class InputKind : char {
    Unknown = '\0',  // the connected model is not known
    Voltage = 'U',
    Current = 'I',
};

// The 14 range names, list position = RangeCode.
const std::vector<std::string>& FullRangeList();
// 12 voltage ranges: "+/- 10V ss" ... "0.2V st".
const std::vector<std::string>& VoltageRangeList();
// 2 current ranges: "+/- 25 mA ss", "20 mA st".
const std::vector<std::string>& CurrentRangeList();

// The list of a kind; empty for Unknown.
const std::vector<std::string>& RangeListOf(InputKind kind);

// The kind of input `input` (0-11) of the module whose identification text is
// `moduleName`; Unknown when the text starts with no model name.
InputKind InputKindOf(std::string_view moduleName, unsigned input);

// List position (-1: nothing selected) to RangeCode and back, per kind.
std::uint8_t RangeIndexToCode(InputKind kind, int position);
int RangeCodeToIndex(InputKind kind, unsigned code);

}  // namespace zk
