/*
 * Turns external UTF-8 text into a form fit for display. PrintableText walks the input one
 * sequence at a time. Utf8Sequence decodes and checks each sequence, Shown decides whether the
 * code point may appear as it is, and Escape writes every other code point or stray byte as a hex
 * escape.
 */
#include "core/PrintableText.h"

namespace zk {
namespace {

// Length of the valid UTF-8 sequence at `text[pos]` and its code point; 0
// for a byte that starts none (overlong forms and surrogates included).
std::size_t Utf8Sequence(std::string_view text, std::size_t pos, char32_t& cp) {
    // Example: bytes C3 A9 give a lead payload of 0x03, then 0x03 << 6 | 0x29 = 0xE9 with length
    // 2. Bytes C0 80 decode to 0, which is below the minimum 0x80, so the result is 0.
    const auto lead = static_cast<unsigned char>(text[pos]);
    if (lead < 0x80) return cp = lead, 1;
    std::size_t length = 0;
    char32_t minimum = 0;
    if ((lead & 0xE0) == 0xC0) {
        length = 2, cp = lead & 0x1Fu, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, cp = lead & 0x0Fu, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, cp = lead & 0x07u, minimum = 0x10000;
    } else {
        return 0;
    }
    if (pos + length > text.size()) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[pos + i]);
        if ((next & 0xC0) != 0x80) return 0;
        cp = cp << 6 | (next & 0x3Fu);
    }
    if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return length;
}

bool Shown(char32_t cp) {
    if (cp < 0x20 || (cp >= 0x7F && cp <= 0x9F)) return false;
    if (cp == 0xAD || (cp >= 0x200B && cp <= 0x200F) || (cp >= 0x2028 && cp <= 0x202E) ||
        (cp >= 0x2060 && cp <= 0x2069) || cp == 0xFEFF)
        return false;
    return true;
}

// "\xNN" for a value up to 0xFF, else "\uNNNN".
std::string Escape(unsigned value) {
    static const char digits[] = "0123456789ABCDEF";
    const int width = value <= 0xFF ? 2 : 4;
    std::string text = value <= 0xFF ? "\\x" : "\\u";
    // Every escaped value is at most 0xFEFF (the largest code point Shown rejects) or a single
    // byte, so four digits always suffice. For example, 0x1B gives "\x1B".
    for (int shift = 4 * (width - 1); shift >= 0; shift -= 4) text += digits[value >> shift & 0xF];
    return text;
}

}  // namespace

std::string PrintableText(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t pos = 0; pos < utf8.size();) {
        char32_t cp = 0;
        const std::size_t length = Utf8Sequence(utf8, pos, cp);
        // Only the one byte is escaped and decoding resumes at the next byte, so C3 41 becomes
        // "\xC3" followed by "A".
        if (length == 0) {
            out += Escape(static_cast<unsigned char>(utf8[pos]));
            ++pos;
            continue;
        }
        if (Shown(cp))
            out.append(utf8.substr(pos, length));
        else
            out += Escape(static_cast<unsigned>(cp));
        pos += length;
    }
    return out;
}

}  // namespace zk
