/*
 * Turns the texts of the input fields and of zkctl's arguments into numbers. Each function hands
 * its text, with its own rule, to ParseWholeNumber or ParseDecimalNumber, where the rules' fields
 * take effect. The rules differ in which blanks they accept, how they treat a sign and which
 * hexadecimal prefix they take. The ISA base address field and the UDP fields are read here too,
 * and the ISA base is also formatted back to text.
 */
#include "core/NumberText.h"

#include <cstdio>
#include <limits>

#include "protocol/NumberSyntax.h"

namespace zk {
namespace {

// Characters of UTF-8 text: every byte but the continuation bytes of a sequence.
std::size_t CharacterCount(std::string_view utf8) {
    // A byte of the form 10xxxxxx continues a character, so "2a0č" is 5 bytes but 4 characters.
    std::size_t count = 0;
    for (const char c : utf8)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
    return count;
}

// The rules of the fields and arguments.
constexpr WholeNumberRule kFieldInteger{
    .Blanks = " \t", .Sign = SignRule::Any, .Hex = HexRule::DollarOrZeroX};
constexpr WholeNumberRule kPresetField{.Blanks = " \t",
                                       .Sign = SignRule::DecimalOnly,
                                       .Hex = HexRule::DollarOrZeroX,
                                       .HexPattern32 = true};
constexpr WholeNumberRule kMaskArgument{.Blanks = " ", .BlanksAfter = true, .Hex = HexRule::ZeroX};
// The ISA base address field's first three characters.
constexpr WholeNumberRule kIsaBaseDigits{.Blanks = "", .Hex = HexRule::DigitsOnly};
// As C's strtol reads it: any white space first.
constexpr WholeNumberRule kPresetArgument{
    .Blanks = " \t\n\v\f\r", .Sign = SignRule::Any, .Hex = HexRule::ZeroX};

}  // namespace

std::optional<std::int32_t> ParseInteger(std::string_view text) {
    return ParseWholeNumber<std::int32_t>(text, kFieldInteger);
}

std::optional<std::int32_t> ParseInteger32(std::string_view text) {
    return ParseWholeNumber<std::int32_t>(text, kPresetField);
}

std::optional<std::uint32_t> ParseMask(std::string_view text) {
    return ParseWholeNumber<std::uint32_t>(text, kMaskArgument);
}

std::optional<std::uint32_t> ParsePresetArgument(std::string_view text) {
    // Read as 64 bits, so that both -2147483648 and 4294967295 fit before the range check. The
    // cast then gives two's complement: -1 -> 0xFFFFFFFF.
    const auto value = ParseWholeNumber<std::int64_t>(text, kPresetArgument);
    if (!value || *value < std::numeric_limits<std::int32_t>::min() ||
        *value > std::numeric_limits<std::uint32_t>::max())
        return std::nullopt;
    return static_cast<std::uint32_t>(*value);
}

std::optional<double> ParseEnteredValue(std::string_view text, std::string_view separator) {
    return ParseDecimalNumber(text, {.Blanks = " \t", .PlusSign = true, .Separator = separator});
}

std::optional<double> ParseDecimalText(std::string_view text) {
    // The point is tried first, and the comma only when that fails: "1,5" -> 1.5.
    if (const auto value = ParseEnteredValue(text, ".")) return value;
    return ParseEnteredValue(text, ",");
}

std::int32_t IntegerOr(std::string_view text, std::int32_t fallback) {
    return ParseInteger(text).value_or(fallback);
}

// Masking keeps the low bits: 300 & 0xFF = 44.
std::uint8_t LowByteOf(std::int32_t value) { return static_cast<std::uint8_t>(value & 0xFF); }

std::uint16_t LowWordOf(std::int32_t value) { return static_cast<std::uint16_t>(value & 0xFFFF); }

std::uint16_t IsaBaseFromText(std::string_view text) {
    // Only the first three bytes are parsed, so a multibyte character among them fails and gives
    // 0x300; the fourth character may be anything.
    if (CharacterCount(text) != 4) return kDefaultIsaBase;
    return ParseWholeNumber<std::uint16_t>(text.substr(0, 3), kIsaBaseDigits)
        .value_or(kDefaultIsaBase);
}

std::string IsaBaseText(std::uint16_t base) {
    char text[16];
    // %03X pads to at least three digits: 0x2A -> "02Ah".
    std::snprintf(text, sizeof text, "%03Xh", static_cast<unsigned>(base));
    return text;
}

std::optional<std::uint16_t> ParseUdpField(std::string_view text) {
    const auto value = ParseInteger(text);
    // Negative values and values above 65535 give nothing.
    if (!value || *value < 0 || *value > 0xFFFF) return std::nullopt;
    return static_cast<std::uint16_t>(*value);
}

}  // namespace zk
