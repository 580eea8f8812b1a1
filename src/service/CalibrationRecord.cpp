/*
 * Provides the value helpers of a calibration record. These are a range's span, decimals and
 * default bands, taken from the range facts; lists of test points as text; dates in ISO or Czech
 * form; and the rounding and fixed-point text of computed numbers. ParseDateText is the base of
 * the other two date functions, and RecordNumber fixes a value before it is stored.
 */
#include "service/CalibrationRecord.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "core/NumberText.h"
#include "protocol/RangeCode.h"

namespace zk {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
}

bool LeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// Expects a month from 1 to 12, because the month indexes the table.
int DaysInMonth(int year, int month) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && LeapYear(year) ? 29 : days[month - 1];
}

// Accepts only ASCII digits, with no sign or blanks, and a length from least to most; "07" with
// limits 1 and 2 gives 7. At most four digits are used here, so the int cannot overflow.
std::optional<int> Digits(std::string_view text, std::size_t least, std::size_t most) {
    if (text.size() < least || text.size() > most) return std::nullopt;
    int value = 0;
    for (const char c : text) {
        if (!IsDigit(c)) return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

}  // namespace

std::optional<RangeSpan> SpanOfRange(unsigned rangeCode) {
    const RangeFacts* range = RangeFactsOf(rangeCode);
    if (range == nullptr) return std::nullopt;
    // A bipolar range runs from minus to plus full scale, so a full scale of 10 gives -10 to 10
    // and a span of 20. A unipolar range runs from 0 to full scale.
    return RangeSpan{range->Bipolar ? -range->FullScale : 0.0, range->FullScale};
}

unsigned RangeDecimals(unsigned rangeCode) {
    const RangeFacts* range = RangeFactsOf(rangeCode);
    if (range == nullptr) return 3;
    const unsigned places = range->ExponentCode & 0x7Fu;
    // A current range takes three places fewer than the low seven bits of the exponent code give.
    // A code that is no range gets 3.
    return range->Current ? places - 3 : places;
}

double DefaultTolerancePercent(unsigned rangeCode) {
    // Coarser where a step of the converter is a larger share of the span.
    static const double tolerances[kRangeCodeCount] = {0.1, 0.1, 0.1, 0.2, 0.2, 0.5, 0.2,
                                                       0.1, 0.1, 0.1, 0.2, 0.2, 0.5, 0.2};
    // Codes beyond the table get 0.1 %.
    return rangeCode < kRangeCodeCount ? tolerances[rangeCode] : 0.1;
}

double DefaultStabilityBandPercent(unsigned rangeCode) {
    const std::optional<RangeSpan> span = SpanOfRange(rangeCode);
    const double fifth = DefaultTolerancePercent(rangeCode) / 5;
    if (!span) return fifth;
    // Example: a tolerance of 0.1 % gives a fifth of 0.02 %. Three decimals on a 20 V span make
    // two steps 2 × 0.001 / 20 × 100 = 0.01 %, so the band is 0.02 %.
    const double twoSteps =
        2 * std::pow(10.0, -double(RangeDecimals(rangeCode))) / span->Span() * 100;
    return std::max(fifth, twoSteps);
}

// Example: a span from -10 to 10 at 25 % gives -10 + 20 × 0.25 = -5.
double PointValue(const RangeSpan& span, double percent) {
    return span.Low + span.Span() * percent / 100.0;
}

std::optional<std::vector<double>> ParsePointPercents(std::string_view text) {
    std::vector<double> points;
    std::size_t start = 0;
    // Using <= reads the last word even without a trailing separator. Empty words from repeated
    // separators are skipped.
    while (start <= text.size()) {
        std::size_t end = text.find_first_of("; \t", start);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view word = text.substr(start, end - start);
        if (!word.empty()) {
            const std::optional<double> value = ParseDecimalText(word);
            // A single bad, out-of-range or repeated value rejects the whole list.
            if (!value || *value < 0 || *value > 100) return std::nullopt;
            if (std::find(points.begin(), points.end(), *value) != points.end())
                return std::nullopt;
            points.push_back(*value);
        }
        start = end + 1;
    }
    if (points.empty()) return std::nullopt;
    return points;
}

std::string PointPercentsText(const std::vector<double>& percents, std::string_view separator) {
    std::string text;
    for (const double percent : percents) {
        if (!text.empty()) text += "; ";
        char number[32];
        // "%g" writes 12.5 as "12.5" and 100 as "100", and the dot then becomes the separator.
        std::snprintf(number, sizeof number, "%g", percent);
        std::string word = number;
        if (const std::size_t dot = word.find('.'); dot != std::string::npos)
            word.replace(dot, 1, separator);
        text += word;
    }
    return text;
}

std::optional<std::string> ParseDateText(std::string_view text) {
    text = Trimmed(text);
    std::optional<int> year, month, day;
    // Any dash selects the ISO form, whose parts are not trimmed. Otherwise the dotted form is
    // used, which allows blanks around each part: "1. 3. 2025" gives "2025-03-01".
    if (const std::size_t dash = text.find('-'); dash != std::string_view::npos) {
        const std::size_t second = text.find('-', dash + 1);
        if (second == std::string_view::npos) return std::nullopt;
        year = Digits(text.substr(0, dash), 4, 4);
        month = Digits(text.substr(dash + 1, second - dash - 1), 1, 2);
        day = Digits(text.substr(second + 1), 1, 2);
    } else {
        const std::size_t dot = text.find('.');
        const std::size_t second = dot == std::string_view::npos ? dot : text.find('.', dot + 1);
        if (second == std::string_view::npos) return std::nullopt;
        day = Digits(Trimmed(text.substr(0, dot)), 1, 2);
        month = Digits(Trimmed(text.substr(dot + 1, second - dot - 1)), 1, 2);
        year = Digits(Trimmed(text.substr(second + 1)), 4, 4);
    }
    // The month check comes before DaysInMonth, so the table is only read with a month from 1 to
    // 12. A day like 30 February is rejected.
    if (!year || !month || !day || *month < 1 || *month > 12 || *day < 1 ||
        *day > DaysInMonth(*year, *month))
        return std::nullopt;
    char iso[40];
    std::snprintf(iso, sizeof iso, "%04d-%02d-%02d", *year, *month, *day);
    return std::string(iso);
}

std::string CzechDateText(std::string_view isoDate) {
    const std::optional<std::string> date = ParseDateText(isoDate);
    // Text that is no date comes back unchanged. A valid date loses its leading zeros:
    // "2025-03-01" gives "1.3.2025".
    if (!date) return std::string(isoDate);
    const int year = std::stoi(date->substr(0, 4));
    const int month = std::stoi(date->substr(5, 2));
    const int day = std::stoi(date->substr(8, 2));
    return std::to_string(day) + "." + std::to_string(month) + "." + std::to_string(year);
}

bool ReferenceOverdueOn(const ReferenceInstrument& reference, std::string_view todayIso) {
    // An empty or unreadable due date never counts as overdue, and a date due on the day itself is
    // not overdue.
    const std::optional<std::string> due = ParseDateText(reference.CertificateDue);
    // ISO dates compare as texts.
    return due && *due < todayIso;
}

double RecordNumber(double value) {
    // NaN and infinities come back as they are.
    if (!std::isfinite(value)) return value;
    // The buffer holds "%.10f" of the largest doubles: about 309 integer digits plus sign, point
    // and ten places.
    char text[400];
    std::snprintf(text, sizeof text, "%.10f", value);
    // Example: 0.1 + 0.2 prints as "0.3000000000" and reads back as 0.3. A value printed as
    // "-0.0000000000" reads back as -0, which the next line turns into 0.
    const double rounded = std::strtod(text, nullptr);
    return rounded == 0.0 ? 0.0 : rounded;  // no -0
}

std::string DecimalText(double value, unsigned decimals, std::string_view separator) {
    char number[64];
    std::snprintf(number, sizeof number, "%.*f", static_cast<int>(decimals), value);
    std::string text = number;
    // No "-0.000" for a value that rounds to zero.
    if (text.front() == '-' && text.find_first_not_of("-0.") == std::string::npos) text.erase(0, 1);
    if (const std::size_t dot = text.find('.'); dot != std::string::npos)
        text.replace(dot, 1, separator);
    return text;
}

}  // namespace zk
