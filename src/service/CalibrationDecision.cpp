/*
 * Applies a calibration record's decision rule to measured test points and writes the rule and
 * each point's result as Czech text. JudgePoint fills one point's error, its share of the span and
 * its pass flag. PhasePasses combines the flags of one phase, and RecordPasses decides the record
 * on its as-left points alone. The two text builders use the caller's decimal separator and take
 * the places and unit from the range code.
 */
#include "service/CalibrationDecision.h"

#include <cmath>

#include "protocol/RangeCode.h"

namespace zk {
namespace {

// Formats at three places, then drops trailing zeros and a bare separator: 0.1 with "," gives
// "0,100" and then "0,1", and 10 gives "10,000" and then "10".
std::string PercentText(double percent, std::string_view separator) {
    std::string text = DecimalText(percent, 3, separator);
    // "0,100" -> "0,1": the rule states the percentages as they were set.
    while (text.size() > 1 && text.back() == '0') text.pop_back();
    if (!text.empty() && text.substr(text.size() - separator.size()) == separator)
        text.erase(text.size() - separator.size());
    return text;
}

}  // namespace

DecisionRule RuleOf(const CalibrationRecord& record) {
    return {record.TolerancePercent, record.GuardBandPercent};
}

bool RuleUsable(const DecisionRule& rule) {
    return std::isfinite(rule.TolerancePercent) && std::isfinite(rule.GuardBandPercent) &&
           rule.TolerancePercent > 0 && rule.GuardBandPercent >= 0 &&
           rule.GuardBandPercent < rule.TolerancePercent;
}

void JudgePoint(PointReading& point, const RangeSpan& span, const DecisionRule& rule) {
    // Example: mean 10.0012 V, applied 10 V and a 20 V span give an error of 0.0012 V, which is
    // 0.006 % of the span.
    point.Error = RecordNumber(point.Mean - point.Applied);
    point.ErrorPercent = RecordNumber(point.Error / span.Span() * 100);
    // The limit is in the range's unit: a tolerance of 0.1 % less a guard band of 0.02 % leaves
    // 0.08 % of a 20 V span, so the limit is 0.016 V.
    const double limit = rule.AcceptancePercent() / 100 * span.Span();
    // A reading exactly at the limit passes, whatever the doubles' last bit.
    point.Pass = std::fabs(point.Error) <= limit + 1e-9 * span.Span();
}

bool PhasePasses(const std::vector<PointReading>& points) {
    // An empty phase fails, so a record without as-left points never passes.
    if (points.empty()) return false;
    for (const PointReading& point : points)
        if (!point.Pass) return false;
    return true;
}

// The as-found results show the state before adjustment but never change the decision.
bool RecordPasses(const CalibrationRecord& record) { return PhasePasses(record.AsLeft); }

std::string DecisionRuleText(const CalibrationRecord& record, std::string_view separator) {
    const DecisionRule rule = RuleOf(record);
    // A code that is no range has no span, so the limit in units is written as "?".
    const std::optional<RangeSpan> span = SpanOfRange(record.RangeCode);
    const std::string unit(RangeUnit(record.RangeCode));
    const auto inUnits = [&](double percent) {
        return span ? DecimalText(percent / 100 * span->Span(), RangeDecimals(record.RangeCode),
                                  separator) +
                          " " + unit
                    : std::string("?");
    };
    // A band of 0 or below gets the simple acceptance wording with the tolerance as the limit.
    if (rule.GuardBandPercent <= 0)
        return "Jednoduché přijetí: bod vyhovuje, je-li |chyba| ≤ tolerance " +
               PercentText(rule.TolerancePercent, separator) + " % rozsahu (" +
               inUnits(rule.TolerancePercent) + ").";
    return "Přijetí s ochranným pásmem: bod vyhovuje, je-li |chyba| ≤ tolerance " +
           PercentText(rule.TolerancePercent, separator) + " % rozsahu − ochranné pásmo " +
           PercentText(rule.GuardBandPercent, separator) +
           " % rozsahu = " + PercentText(rule.AcceptancePercent(), separator) + " % rozsahu (" +
           inUnits(rule.AcceptancePercent()) + ").";
}

const char* PassText(bool pass) { return pass ? "vyhovuje" : "nevyhovuje"; }

std::string PointResultText(const PointReading& point, unsigned rangeCode,
                            std::string_view separator) {
    const unsigned places = RangeDecimals(rangeCode);
    const std::string unit(RangeUnit(rangeCode));
    // The mean and the error get one place more than the range's step, so a deviation below one
    // step still shows.
    return DecimalText(point.Applied, places, separator) + " " + unit + ": průměr " +
           DecimalText(point.Mean, places + 1, separator) + " " + unit + " (min " +
           DecimalText(point.Min, places, separator) + ", max " +
           DecimalText(point.Max, places, separator) + ", n = " + std::to_string(point.Count) +
           "), chyba " + DecimalText(point.Error, places + 1, separator) + " " + unit + " = " +
           DecimalText(point.ErrorPercent, 3, separator) + " % rozsahu – " + PassText(point.Pass);
}

}  // namespace zk
