// The number rules of the input fields and the settings file, on any text.
// ParseInteger is compared with a reading of the same rule written here on
// std::from_chars; the ISA base text must read back as the base it shows.

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string_view>

#include "core/NumberText.h"

namespace {

// Blanks, an optional sign, decimal digits or "$"/"0x" and hexadecimal
// digits, and a value that fits 32 signed bits.
std::optional<std::int32_t> Reference(std::string_view text) {
    text.remove_prefix(std::min(text.find_first_not_of(" \t"), text.size()));
    bool negative = false;
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    int base = 10;
    if (text.starts_with("$")) {
        base = 16;
        text.remove_prefix(1);
    } else if (text.starts_with("0x") || text.starts_with("0X")) {
        base = 16;
        text.remove_prefix(2);
    }
    // from_chars takes no sign of its own for an unsigned type.
    if (text.empty() || text[0] == '+' || text[0] == '-') return std::nullopt;
    std::uint64_t magnitude = 0;
    const auto [end, error] =
        std::from_chars(text.data(), text.data() + text.size(), magnitude, base);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    if (magnitude > std::uint64_t{1} << 31) return std::nullopt;
    const std::int64_t value =
        negative ? -static_cast<std::int64_t>(magnitude) : static_cast<std::int64_t>(magnitude);
    if (value > std::numeric_limits<std::int32_t>::max()) return std::nullopt;
    return static_cast<std::int32_t>(value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    const std::optional<std::int32_t> parsed = zk::ParseInteger(text);
    if (parsed != Reference(text)) std::abort();
    if (zk::IntegerOr(text, 12345) != parsed.value_or(12345)) std::abort();

    const auto udp = zk::ParseUdpField(text);
    const bool udpExpected = parsed && *parsed >= 0 && *parsed <= 0xFFFF;
    if (udp.has_value() != udpExpected || (udp && *udp != *parsed)) std::abort();

    const std::uint16_t base = zk::IsaBaseFromText(text);
    if (base > 0xFFF) std::abort();
    if (base != zk::kDefaultIsaBase && zk::IsaBaseFromText(zk::IsaBaseText(base)) != base)
        std::abort();
    if (size >= 2) {
        const std::uint16_t any = static_cast<std::uint16_t>((data[0] << 8 | data[1]) & 0xFFF);
        const std::string shown = zk::IsaBaseText(any);
        if (shown.size() != 4 || zk::IsaBaseFromText(shown) != any) std::abort();
    }
    return 0;
}
