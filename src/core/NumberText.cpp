#include "core/NumberText.h"

#include <cstdio>
#include <limits>

namespace zk {
namespace {

int DigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Characters of UTF-8 text: every byte but the continuation bytes of a sequence.
std::size_t CharacterCount(std::string_view utf8) {
    std::size_t count = 0;
    for (const char c : utf8)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
    return count;
}

std::size_t SkipBlanks(std::string_view text) {
    std::size_t pos = 0;
    while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t')) ++pos;
    return pos;
}

// Length of a "$" or "0x" prefix at the start of the text, else 0.
std::size_t HexPrefixLength(std::string_view text) {
    if (text.starts_with('$')) return 1;
    if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) return 2;
    return 0;
}

constexpr std::size_t kMaxPatternDigits = 8;

}  // namespace

std::optional<std::int32_t> ParseInteger(std::string_view text) {
    std::size_t pos = 0;
    while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t')) ++pos;
    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) negative = text[pos++] == '-';
    int base = 10;
    if (pos < text.size() && text[pos] == '$') {
        base = 16;
        ++pos;
    } else if (pos + 1 < text.size() && text[pos] == '0' &&
               (text[pos + 1] == 'x' || text[pos + 1] == 'X')) {
        base = 16;
        pos += 2;
    }
    if (pos == text.size()) return std::nullopt;
    std::int64_t value = 0;
    for (; pos < text.size(); ++pos) {
        const int digit = DigitValue(text[pos]);
        if (digit < 0 || digit >= base) return std::nullopt;
        value = value * base + digit;
        if (value > std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1) return std::nullopt;
    }
    if (negative) value = -value;
    if (value > std::numeric_limits<std::int32_t>::max()) return std::nullopt;
    return static_cast<std::int32_t>(value);
}

std::optional<std::int32_t> ParseInteger32(std::string_view text) {
    text.remove_prefix(SkipBlanks(text));
    if (const std::size_t prefix = HexPrefixLength(text); prefix != 0) {
        const std::string_view digits = text.substr(prefix);
        if (digits.empty() || digits.size() > kMaxPatternDigits) return std::nullopt;
        std::uint32_t bits = 0;
        for (const char c : digits) {
            const int digit = DigitValue(c);
            if (digit < 0) return std::nullopt;
            bits = bits << 4 | static_cast<std::uint32_t>(digit);
        }
        return static_cast<std::int32_t>(bits);
    }
    bool negative = false;
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) return std::nullopt;
    const std::int64_t limit =
        std::int64_t{std::numeric_limits<std::int32_t>::max()} + (negative ? 1 : 0);
    std::int64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
        if (value > limit) return std::nullopt;
    }
    return static_cast<std::int32_t>(negative ? -value : value);
}

std::int32_t IntegerOr(std::string_view text, std::int32_t fallback) {
    return ParseInteger(text).value_or(fallback);
}

std::uint8_t LowByteOf(std::int32_t value) { return static_cast<std::uint8_t>(value & 0xFF); }

std::uint16_t LowWordOf(std::int32_t value) { return static_cast<std::uint16_t>(value & 0xFFFF); }

std::uint16_t IsaBaseFromText(std::string_view text) {
    if (CharacterCount(text) != 4) return kDefaultIsaBase;
    unsigned value = 0;
    for (std::size_t i = 0; i < 3; ++i) {
        const int digit = DigitValue(text[i]);
        if (digit < 0) return kDefaultIsaBase;
        value = value * 16 + static_cast<unsigned>(digit);
    }
    return static_cast<std::uint16_t>(value);
}

std::string IsaBaseText(std::uint16_t base) {
    char text[16];
    std::snprintf(text, sizeof text, "%03Xh", static_cast<unsigned>(base));
    return text;
}

std::optional<std::uint16_t> ParseUdpField(std::string_view text) {
    const auto value = ParseInteger(text);
    if (!value || *value < 0 || *value > 0xFFFF) return std::nullopt;
    return static_cast<std::uint16_t>(*value);
}

}  // namespace zk
