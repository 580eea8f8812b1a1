#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zk {

// Text-to-number rules of the input fields and of zkctl's arguments, all
// read by protocol/NumberSyntax.

// A text is an integer when, after optional blanks, it holds an optional sign
// and decimal digits (or "$"/"0x" and hexadecimal digits) and the value fits
// a signed 32-bit integer.
std::optional<std::int32_t> ParseInteger(std::string_view text);

// A 32-bit value field (the counter presets): after optional leading blanks,
// either an optional sign and decimal digits with a value within the signed
// 32-bit range, or "$" or "0x" and one to eight hexadecimal digits, which give
// the 32-bit pattern directly ("$FFFFFFFF" is -1). Nothing may follow.
std::optional<std::int32_t> ParseInteger32(std::string_view text);

// A 32-bit channel mask: blanks around, decimal, or hexadecimal after "0x".
std::optional<std::uint32_t> ParseMask(std::string_view text);

// zkctl's counter preset: leading white space, an optional sign, decimal or
// "0x" and hexadecimal digits, a value from -2147483648 to 4294967295; a
// negative one gives its 32-bit two's complement.
std::optional<std::uint32_t> ParsePresetArgument(std::string_view text);

// The number typed into the calibration window, read with the regional
// decimal separator: blanks around it, a sign, digits with at most one
// separator, an exponent. Empty for any other text and for a number beyond
// the double range.
std::optional<double> ParseEnteredValue(std::string_view text, std::string_view separator);

// A number typed where a point and a comma are both taken as the decimal
// separator (the calibration record's fields and zkctl cal's arguments).
std::optional<double> ParseDecimalText(std::string_view text);

// The integer, or `fallback` when the text is not one.
std::int32_t IntegerOr(std::string_view text, std::int32_t fallback);

// Low 8 / 16 bits of the integer (two's complement): "300" -> 44, "-1" -> 255.
std::uint8_t LowByteOf(std::int32_t value);
std::uint16_t LowWordOf(std::int32_t value);

// ISA base address field (UTF-8): exactly four characters, not bytes, whose
// first three are hexadecimal digits ("2a0h" -> 0x2A0, "2a0č" -> 0x2A0);
// anything else gives 0x300.
inline constexpr std::uint16_t kDefaultIsaBase = 0x300;
std::uint16_t IsaBaseFromText(std::string_view text);
// Three upper-case hexadecimal digits and "h": 0x2A0 -> "2A0h".
std::string IsaBaseText(std::uint16_t base);

// UDP port and time-out fields: an integer 0..65535, else nothing.
std::optional<std::uint16_t> ParseUdpField(std::string_view text);
// A shorter UDP time-out is raised to this.
inline constexpr std::uint32_t kMinUdpTimeoutMs = 1000;

}  // namespace zk
