/*
 * Reads whole numbers and decimal fractions from text under a rule the caller gives, and returns
 * nothing rather than a partial value. ReadWholeNumber strips blanks, takes a sign before or after
 * the hexadecimal prefix as the rule allows, and builds a 64-bit magnitude with an overflow check.
 * ParseDecimalNumber rewrites the accepted text in plain '-', digits, '.', exponent form and lets
 * std::from_chars compute the value, so the rule's separator never reaches the conversion.
 */
#include "protocol/NumberSyntax.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>
#include <system_error>

namespace zk {
namespace {

// Returns -1 for a non-digit; the caller also rejects any digit at or above its base.
int DigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// An all-blank text ends empty: the prefix step removes all of it, then find_last_not_of yields
// npos, and npos + 1 wraps to 0.
std::string_view WithoutBlanks(std::string_view text, std::string_view blanks, bool after) {
    text.remove_prefix(std::min(text.find_first_not_of(blanks), text.size()));
    if (after) text.remove_suffix(text.size() - (text.find_last_not_of(blanks) + 1));
    return text;
}

// Leaves negative untouched when there is no sign.
void TakeSign(std::string_view& text, bool& negative) {
    if (text.empty() || (text[0] != '+' && text[0] != '-')) return;
    negative = text[0] == '-';
    text.remove_prefix(1);
}

// Takes the rule's hexadecimal prefix off the text; whether the digits are hexadecimal.
bool TakeHexPrefix(std::string_view& text, HexRule rule) {
    // DigitsOnly removes no prefix, so "0x1F" later fails at the 'x'.
    if (rule == HexRule::None) return false;
    if (rule == HexRule::DigitsOnly) return true;
    if (rule == HexRule::DollarOrZeroX && text.starts_with('$')) {
        text.remove_prefix(1);
        return true;
    }
    // ZeroX, DollarOrZeroX and Always all take "0x", but only Always treats unprefixed digits as
    // hexadecimal.
    if (text.starts_with("0x") || text.starts_with("0X")) {
        text.remove_prefix(2);
        return true;
    }
    return rule == HexRule::Always;
}

constexpr std::size_t kPatternDigits = 8;

}  // namespace

std::optional<WholeNumber> ReadWholeNumber(std::string_view text, const WholeNumberRule& rule) {
    text = WithoutBlanks(text, rule.Blanks, rule.BlanksAfter);
    WholeNumber number;
    if (rule.Sign == SignRule::Any) TakeSign(text, number.Negative);
    const bool hex = TakeHexPrefix(text, rule.Hex);
    // The sign is read only once the digits are known to be decimal. Under HexRule::Always every
    // text counts as hexadecimal, so no sign passes.
    if (!hex && rule.Sign == SignRule::DecimalOnly) TakeSign(text, number.Negative);
    // The prefix is already removed here, so "$FFFFFFFF" counts as eight digits and passes the
    // eight-digit cap.
    if (text.empty() || (hex && rule.HexPattern32 && text.size() > kPatternDigits))
        return std::nullopt;
    const unsigned base = hex ? 16 : 10;
    for (const char c : text) {
        const int digit = DigitValue(c);
        if (digit < 0 || static_cast<unsigned>(digit) >= base) return std::nullopt;
        // Checked before multiplying: in base 10, a magnitude above (2^64 - 1 - digit) / 10 would
        // overflow.
        if (number.Magnitude > (std::numeric_limits<std::uint64_t>::max() - digit) / base)
            return std::nullopt;
        number.Magnitude = number.Magnitude * base + static_cast<unsigned>(digit);
    }
    if (hex && rule.HexPattern32) {
        // Keeps the low 32 bits as a two's-complement value: FFFFFFFF gives Negative true and
        // Magnitude 1, while 7FFFFFFF stays positive. Negating in 64 bits keeps 80000000 from
        // overflowing.
        const auto value = static_cast<std::int32_t>(static_cast<std::uint32_t>(number.Magnitude));
        number.Negative = value < 0;
        number.Magnitude = static_cast<std::uint64_t>(value < 0 ? -std::int64_t{value} : value);
    }
    return number;
}

std::optional<double> ParseDecimalNumber(std::string_view text, const DecimalNumberRule& rule) {
    text = WithoutBlanks(text, rule.Blanks, true);
    // The number rewritten for from_chars: '-', digits, '.', digits, 'e', exponent.
    std::string plain;
    // A '+' is dropped rather than copied, because from_chars accepts only '-'.
    if (text.starts_with('-') || (rule.PlusSign && text.starts_with('+'))) {
        if (text[0] == '-') plain += '-';
        text.remove_prefix(1);
    }
    std::size_t digits = 0;
    const auto takeDigits = [&](std::size_t& count) {
        for (; !text.empty() && IsDigit(text[0]); text.remove_prefix(1), ++count) plain += text[0];
    };
    takeDigits(digits);
    if (!rule.Separator.empty() && text.starts_with(rule.Separator)) {
        text.remove_prefix(rule.Separator.size());
        plain += '.';
        takeDigits(digits);
    }
    // The count covers integer and fraction digits together, so ".5" and "5." pass but "." and ""
    // do not.
    if (digits == 0) return std::nullopt;
    if (text.starts_with('e') || text.starts_with('E')) {
        plain += 'e';
        text.remove_prefix(1);
        if (text.starts_with('+') || text.starts_with('-')) {
            plain += text[0];
            text.remove_prefix(1);
        }
        std::size_t exponentDigits = 0;
        takeDigits(exponentDigits);
        // An 'e' with no exponent digits, as in "1e" or "1e+", rejects the text instead of being
        // read as 1.
        if (exponentDigits == 0) return std::nullopt;
    }
    // Anything left over, such as a second separator, rejects the whole text.
    if (!text.empty()) return std::nullopt;

    double value = 0.0;
    const auto [end, error] = std::from_chars(plain.data(), plain.data() + plain.size(), value);
    // A value too large for a double, such as "1e999", comes back from from_chars as an error and
    // is refused.
    if (error != std::errc() || end != plain.data() + plain.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

}  // namespace zk
