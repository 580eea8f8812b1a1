#include "ui/AinValueText.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

namespace zk {
namespace {

constexpr unsigned kSignificantDigits = 5;
constexpr double kFullPrintLimit = 1e5;
// Up to this many places the value is handled as an exact integer count of
// its last place.
constexpr unsigned kExactPlaces = 15;

// The digits of `count` with `places` of them after the separator.
std::string FixedText(std::uint64_t count, unsigned places, std::string_view separator) {
    std::string digits = std::to_string(count);
    if (digits.size() <= places) digits.insert(0, places + 1 - digits.size(), '0');
    if (places == 0) return digits;
    return digits.substr(0, digits.size() - places) + std::string(separator) +
           digits.substr(digits.size() - places);
}

// Rounds a count half away from zero to five significant digits.
std::uint64_t RoundToSignificant(std::uint64_t count) {
    std::uint64_t factor = 1;
    for (std::uint64_t rest = count; rest >= 100000; rest /= 10) factor *= 10;
    if (factor == 1) return count;
    return (count + factor / 2) / factor * factor;
}

// Very many places (no module reports them): the five significant digits of
// the value placed by hand, every further place 0.
std::string ManyPlacesText(double magnitude, unsigned places, std::string_view separator) {
    char scientific[32];
    std::snprintf(scientific, sizeof scientific, "%.4e", magnitude);
    const std::string text = scientific;  // d.dddde+XX
    const std::string mantissa = text.substr(0, 1) + text.substr(2, 4);
    const int exponent = std::stoi(text.substr(7));
    std::string out;
    for (int power = std::max(exponent, 0); power >= -static_cast<int>(places); --power) {
        if (power == -1) out += separator;
        const int index = exponent - power;
        out += index >= 0 && index < static_cast<int>(mantissa.size())
                   ? mantissa[static_cast<std::size_t>(index)]
                   : '0';
    }
    return out;
}

}  // namespace

std::string FormatAinNumber(double value, unsigned decimals, std::string_view separator) {
    if (!std::isfinite(value)) value = 0.0;
    const double magnitude = std::fabs(value);
    std::string digits;
    bool zero = false;
    if (decimals <= kExactPlaces && magnitude * std::pow(10.0, decimals) < 9e18) {
        std::uint64_t count =
            static_cast<std::uint64_t>(std::llround(magnitude * std::pow(10.0, decimals)));
        if (magnitude < kFullPrintLimit) count = RoundToSignificant(count);
        zero = count == 0;
        digits = FixedText(count, decimals, separator);
    } else {
        zero = magnitude == 0.0;
        digits = ManyPlacesText(magnitude, decimals, separator);
    }
    return (value < 0 && !zero ? "-" : "") + digits;
}

std::string FormatAinValue(double value, unsigned decimals, std::string_view unit,
                           std::string_view separator) {
    if (unit == "mA") {
        value *= 1000.0;
        decimals = decimals >= 3 ? decimals - 3 : 0;
    }
    return FormatAinNumber(value, decimals, separator) + " " + std::string(unit);
}

}  // namespace zk
