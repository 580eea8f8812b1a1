/*
 * Supplies the range names the range boxes show and converts between a box position and the
 * module's RangeCode. Voltage inputs offer 12 positions for codes 0-5 and 7-12, and current inputs
 * offer two positions for codes 6 and 13. Each list is a function-local static, built once and
 * handed out by reference.
 */
#include "config/RangeLists.h"

#include "protocol/ModuleModel.h"
#include "protocol/RangeCode.h"

namespace zk {

const std::vector<std::string>& FullRangeList() {
    // Every code below kRangeCodeCount needs facts, because RangeFactsOf's result is dereferenced
    // unchecked.
    static const std::vector<std::string> list = [] {
        std::vector<std::string> texts;
        for (unsigned code = 0; code < kRangeCodeCount; ++code)
            texts.emplace_back(RangeFactsOf(code)->Text);
        return texts;
    }();
    return list;
}

const std::vector<std::string>& VoltageRangeList() {
    static const std::vector<std::string> list{
        "+/- 10V ss", "+/- 5V ss", "+/- 2V ss", "+/- 1V ss", "+/- 0.5V ss", "+/- 0.2V ss",
        "10V st",     "5V st",     "2V st",     "1V st",     "0.5V st",     "0.2V st"};
    return list;
}

const std::vector<std::string>& CurrentRangeList() {
    static const std::vector<std::string> list{"+/- 25 mA ss", "20 mA st"};
    return list;
}

const std::vector<std::string>& RangeListOf(InputKind kind) {
    // A static empty list, so that Unknown can still be answered with a reference.
    static const std::vector<std::string> none;
    if (kind == InputKind::Voltage) return VoltageRangeList();
    if (kind == InputKind::Current) return CurrentRangeList();
    return none;
}

InputKind InputKindOf(std::string_view moduleName, unsigned input) {
    const auto model = ModelOfModuleName(moduleName);
    if (!model) return InputKind::Unknown;
    // Any input that IsCurrentInput does not report as current counts as voltage.
    return IsCurrentInput(*model, input) ? InputKind::Current : InputKind::Voltage;
}

std::uint8_t RangeIndexToCode(InputKind kind, int position) {
    if (kind == InputKind::Voltage) {
        // Positions 6-11 skip code 6: position 6 -> code 7, position 11 -> code 12. Any other
        // position, -1 included, gives code 0.
        if (position >= 0 && position <= 5) return static_cast<std::uint8_t>(position);
        if (position >= 6 && position <= 11) return static_cast<std::uint8_t>(position + 1);
        return 0;
    }
    // Position 1 -> code 13; position 0, -1 or any other -> code 6.
    if (kind == InputKind::Current) return position == 1 ? 13 : 6;
    return 0;
}

int RangeCodeToIndex(InputKind kind, unsigned code) {
    if (kind == InputKind::Voltage) {
        if (code <= 5) return static_cast<int>(code);
        // Code 6, or a code above 12, falls back to position 0.
        if (code >= 7 && code <= 12) return static_cast<int>(code) - 1;
        return 0;
    }
    // Codes 7-13 select position 1; codes 0-6 select position 0.
    if (kind == InputKind::Current) return code >= 7 && code <= 13 ? 1 : 0;
    return 0;
}

}  // namespace zk
