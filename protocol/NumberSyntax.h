#pragma once

#include <concepts>
#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>
#include <type_traits>

namespace zk {

// How a typed number may be written. Every field and option that takes a
// number names its rule (core/NumberText for the tool's, below for plain
// digits); the one reader below applies it.

enum class SignRule : std::uint8_t {
    None,         // no sign
    DecimalOnly,  // "+" or "-" before decimal digits, not before a hexadecimal prefix
    Any,          // "+" or "-" before decimal digits or a hexadecimal prefix
};

enum class HexRule : std::uint8_t {
    None,           // decimal digits only
    ZeroX,          // "0x" or "0X" before hexadecimal digits
    DollarOrZeroX,  // "$", "0x" or "0X" before hexadecimal digits
    Always,         // hexadecimal digits, "0x" or "0X" before them allowed
    DigitsOnly,     // hexadecimal digits, no prefix
};

struct WholeNumberRule {
    std::string_view Blanks;   // characters skipped before the number
    bool BlanksAfter = false;  // the same characters may follow it
    SignRule Sign = SignRule::None;
    HexRule Hex = HexRule::None;
    // One to eight hexadecimal digits give a 32-bit pattern, read as a signed
    // value ("$FFFFFFFF" is -1).
    bool HexPattern32 = false;
};

// Decimal digits and nothing else.
inline constexpr WholeNumberRule kDecimalDigits{};
// Hexadecimal digits, "0x" before them allowed.
inline constexpr WholeNumberRule kHexDigits{{}, false, SignRule::None, HexRule::Always};

// A whole number as written: its sign and the value of its digits.
struct WholeNumber {
    bool Negative = false;
    std::uint64_t Magnitude = 0;
};

// Nothing when the text breaks the rule or its digits exceed 64 bits.
std::optional<WholeNumber> ReadWholeNumber(std::string_view text, const WholeNumberRule& rule);

// The number when it is written by the rule and fits T.
template <std::integral T>
std::optional<T> ParseWholeNumber(std::string_view text, const WholeNumberRule& rule) {
    const std::optional<WholeNumber> number = ReadWholeNumber(text, rule);
    if (!number) return std::nullopt;
    if (!number->Negative || number->Magnitude == 0) {
        if (number->Magnitude > static_cast<std::uint64_t>(std::numeric_limits<T>::max()))
            return std::nullopt;
        return static_cast<T>(number->Magnitude);
    }
    if constexpr (std::is_unsigned_v<T>) {
        return std::nullopt;
    } else {
        // Counted from -1 down, so that the lowest value itself does not overflow.
        const std::uint64_t below = number->Magnitude - 1;
        if (below > static_cast<std::uint64_t>(std::numeric_limits<T>::max())) return std::nullopt;
        return static_cast<T>(-static_cast<T>(below) - 1);
    }
}

// How a decimal fraction may be written: optional blanks, a sign, digits
// with the separator among or around them (at least one digit), and an
// exponent "e" or "E" with an optional sign and digits.
struct DecimalNumberRule {
    std::string_view Blanks;           // characters skipped before and after the number
    bool PlusSign = false;             // "+" as well as "-"
    std::string_view Separator = ".";  // empty: no fraction
};

// A point, no blanks, no "+".
inline constexpr DecimalNumberRule kPlainDecimal{};

// A finite value, or nothing.
std::optional<double> ParseDecimalNumber(std::string_view text, const DecimalNumberRule& rule);

}  // namespace zk
