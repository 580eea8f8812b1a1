#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "service/CalibrationRecord.h"

namespace zk {

// The decision rule of a record: a point passes when its error, the mean
// reading less the applied value, lies within the acceptance limit. Simple
// acceptance takes the tolerance as the limit; with a guard band the limit
// is the tolerance less the band, so that a reading close to the tolerance,
// whose true value the reference's uncertainty may put outside, fails.
struct DecisionRule {
    double TolerancePercent = 0.1;  // of the span
    double GuardBandPercent = 0.0;  // of the span; 0 = simple acceptance

    double AcceptancePercent() const { return TolerancePercent - GuardBandPercent; }
};

DecisionRule RuleOf(const CalibrationRecord& record);

// Whether the rule can be applied: a tolerance above 0 and a guard band
// from 0 to below the tolerance.
bool RuleUsable(const DecisionRule& rule);

// Fills the point's error, its share of the span and its pass flag.
void JudgePoint(PointReading& point, const RangeSpan& span, const DecisionRule& rule);

// Every point passes (and there is one).
bool PhasePasses(const std::vector<PointReading>& points);

// The record's decision: the input as left passes.
bool RecordPasses(const CalibrationRecord& record);

// The rule in words, with the limit in the range's unit ("Jednoduché
// přijetí: bod vyhovuje, je-li |chyba| ≤ tolerance 0,1 % rozsahu (0,020 V).").
std::string DecisionRuleText(const CalibrationRecord& record, std::string_view separator);

// "vyhovuje" / "nevyhovuje".
const char* PassText(bool pass);

// One point's result line: "-10,000 V: průměr -10,215 V (min -10,216, max
// -10,214, n = 5), chyba -0,215 V = -1,075 % rozsahu – nevyhovuje".
std::string PointResultText(const PointReading& point, unsigned rangeCode,
                            std::string_view separator);

}  // namespace zk
