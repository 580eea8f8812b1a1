#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/CalibrationLayout.h"

namespace zk {

// The record of one calibration of an analog input in one range, as a
// quality system asks for it: what the input read before the adjustment
// (as found) and after it (as left) at stated test points, against a
// reference instrument, with the decision and the constants before and after.
// Values are in the range's unit (V or mA); percentages are of the range's
// span (20 V for "+/- 10V ss", 20 mA for "20mA st").

struct ReferenceInstrument {
    std::string Maker;
    std::string Model;
    std::string SerialNumber;
    std::string CertificateNumber;
    std::string CertificateDue;  // "YYYY-MM-DD"; empty: not stated
    std::string Uncertainty;     // as the reference's own certificate states it

    friend bool operator==(const ReferenceInstrument&, const ReferenceInstrument&) = default;
};

// When a reading counts as stable: `Readings` readings in a row, `IntervalMs`
// apart, all within `BandPercent` of the span; no stable reading after
// `TimeoutMs` is an unstable input.
struct StabilityCriterion {
    unsigned Readings = 5;
    double BandPercent = 0.02;
    unsigned IntervalMs = 200;
    unsigned TimeoutMs = 10000;

    friend bool operator==(const StabilityCriterion&, const StabilityCriterion&) = default;
};

// The module as it was calibrated.
struct RecordedModule {
    std::string Identification;  // as the module sent it ("ZK-4411  v.1.03")
    std::string Model;
    std::string Version;
    unsigned Address = 0;
    std::uint32_t Baud = 0;
    std::string Interface;     // the interface's name ("ZK-9010")
    std::string SerialNumber;  // as the technician entered it; may be empty

    friend bool operator==(const RecordedModule&, const RecordedModule&) = default;
};

// One test point: the value applied from the reference and the stable
// readings of the calibrated value taken then.
struct PointReading {
    double Percent = 0.0;  // of the span: where the point lies
    double Nominal = 0.0;  // the test point's value
    double Applied = 0.0;  // what the reference applied (the nominal unless told otherwise)
    double Mean = 0.0;
    double Min = 0.0;
    double Max = 0.0;
    unsigned Count = 0;
    // The decision: Mean - Applied, the same in % of the span, and whether
    // it lies within the acceptance limit.
    double Error = 0.0;
    double ErrorPercent = 0.0;
    bool Pass = false;

    friend bool operator==(const PointReading&, const PointReading&) = default;
};

struct AdjustmentRecord {
    bool Performed = false;
    // Without an adjustment the as-left readings are the as-found ones.
    std::string SkipReason;
    // The two-point calibration's readings: uncalibrated, in counts.
    double ZeroReading = 0.0;
    double SpanReading = 0.0;
    double SpanReference = 0.0;  // the value typed at the span point

    friend bool operator==(const AdjustmentRecord&, const AdjustmentRecord&) = default;
};

struct CalibrationRecord {
    RecordedModule Module;
    unsigned Input = 0;
    unsigned RangeCode = 0;
    std::vector<double> PointPercents;
    double TolerancePercent = 0.1;
    double GuardBandPercent = 0.0;  // 0: simple acceptance
    StabilityCriterion Stability;
    ReferenceInstrument Reference;
    bool ReferenceOverdue = false;  // its certificate was past due on the day
    std::string Technician;
    std::string Ambient;
    std::string StartedUtc;  // "2025-03-01T08:15:02Z"
    std::string FinishedUtc;
    std::vector<PointReading> AsFound;
    std::vector<PointReading> AsLeft;
    AdjustmentRecord Adjustment;
    CalibrationBytes ConstantsBefore{};
    CalibrationBytes ConstantsAfter{};

    friend bool operator==(const CalibrationRecord&, const CalibrationRecord&) = default;
};

// The span of a range: its low and high end and their distance.
struct RangeSpan {
    double Low = 0.0;
    double High = 0.0;
    double Span() const { return High - Low; }
};

// Empty for a code that is no range.
std::optional<RangeSpan> SpanOfRange(unsigned rangeCode);

// Places after the decimal separator of the range's calibrated value in its
// unit: 3 for V in 1 mV steps, 4 in the 0.1 mV ranges, 3 for mA in 1 uA steps.
unsigned RangeDecimals(unsigned rangeCode);

// The tolerance a range is judged by unless told otherwise, % of span.
double DefaultTolerancePercent(unsigned rangeCode);
// The band a stable reading keeps to unless told otherwise: a fifth of the
// default tolerance, at least two of the range's steps.
double DefaultStabilityBandPercent(unsigned rangeCode);

inline const std::vector<double>& DefaultPointPercents() {
    static const std::vector<double> points{0, 25, 50, 75, 100};
    return points;
}

// The value of a test point `percent` % along the span.
double PointValue(const RangeSpan& span, double percent);

// Test points: numbers separated by ';' or blanks (a comma is a decimal
// separator), each 0-100, at least one, none twice. Empty for any other text.
std::optional<std::vector<double>> ParsePointPercents(std::string_view text);
std::string PointPercentsText(const std::vector<double>& percents, std::string_view separator);

// A date "YYYY-MM-DD" or "D.M.YYYY" as "YYYY-MM-DD"; empty for no such day.
std::optional<std::string> ParseDateText(std::string_view text);
// "YYYY-MM-DD" as a technician in Czechia writes it: "31.12.2025".
std::string CzechDateText(std::string_view isoDate);
// Whether the reference's certificate was due before `todayIso` ("YYYY-MM-DD").
bool ReferenceOverdueOn(const ReferenceInstrument& reference, std::string_view todayIso);

// A computed value as a record keeps it: rounded to 10 decimal places, far
// below the module's finest step, so that a difference of two readings loses
// the doubles' noise. Its text in the file is then short, and a change of any
// of its digits changes the value (and so the record's hash).
double RecordNumber(double value);

// A value in fixed point with `decimals` places and `separator`.
std::string DecimalText(double value, unsigned decimals, std::string_view separator);

}  // namespace zk
