/*
 * Holds an INI file as lines, each keeping its raw text and line break, so that Bytes reproduces
 * unchanged lines exactly. Parse tags each line once as a section header, a key or neither.
 * FindSection and FindKey scan those tags with the case folding of SameNameWin1250, and Get and
 * Set build on the two. Set changes the document only by reparsing one rebuilt line or inserting a
 * new one, so the tags always match the text. lineEnd_ takes the first line's break and is used
 * for lines that have none.
 */
#include "core/IniDocument.h"

#include <array>

namespace zk {
namespace {

// Lower case of each Windows-1250 byte.
constexpr std::array<unsigned char, 256> MakeLowerTable() {
    std::array<unsigned char, 256> table{};
    // Every byte starts as itself, so a byte with no case pair folds to itself; each capital then
    // maps to its lower-case code.
    for (unsigned i = 0; i < 256; ++i) table[i] = static_cast<unsigned char>(i);
    for (unsigned c = 'A'; c <= 'Z'; ++c) table[c] = static_cast<unsigned char>(c + 0x20);
    // Š Ś Ť Ž Ź
    for (unsigned c : {0x8Au, 0x8Cu, 0x8Du, 0x8Eu, 0x8Fu})
        table[c] = static_cast<unsigned char>(c + 0x10);
    table[0xA3] = 0xB3;  // Ł
    table[0xA5] = 0xB9;  // Ą
    table[0xAA] = 0xBA;  // Ş
    table[0xAF] = 0xBF;  // Ż
    table[0xBC] = 0xBE;  // Ľ
    // Ŕ Á Â Ă Ä Ĺ Ć Ç Č É Ę Ë Ě Í Î Ď Đ Ń Ň Ó Ô Ő Ö (× has no case) Ř Ů Ú Ű Ü Ý Ţ
    for (unsigned c = 0xC0; c <= 0xDE; ++c)
        if (c != 0xD7) table[c] = static_cast<unsigned char>(c + 0x20);
    return table;
}

constexpr std::array<unsigned char, 256> kLower = MakeLowerTable();

// Only space and tab count; CR and LF have already been split off as line breaks.
bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
}

}  // namespace

bool SameNameWin1250(std::string_view a, std::string_view b) {
    // Folding maps byte to byte, so texts of different lengths never match.
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (kLower[static_cast<unsigned char>(a[i])] != kLower[static_cast<unsigned char>(b[i])])
            return false;
    return true;
}

IniDocument::IniDocument(std::string_view bytes) {
    // Bytes after the first NUL are dropped; with no NUL, find gives npos and everything is kept.
    bytes = bytes.substr(0, bytes.find('\0'));
    while (!bytes.empty()) {
        const auto end = bytes.find_first_of("\r\n");
        if (end == std::string_view::npos) {
            // A last line without a break keeps an empty End.
            lines_.push_back(Parse(std::string(bytes)));
            break;
        }
        // CR followed by LF is one two-byte break; a lone CR or LF is one byte. "a\r\nb" gives "a"
        // with End "\r\n", then "b" with no End.
        const std::size_t endSize = bytes.compare(end, 2, "\r\n") == 0 ? 2 : 1;
        Line line = Parse(std::string(bytes.substr(0, end)));
        line.End = std::string(bytes.substr(end, endSize));
        // The first line's break becomes the break for new lines.
        if (lines_.empty()) lineEnd_ = line.End;
        lines_.push_back(std::move(line));
        bytes.remove_prefix(end + endSize);
    }
}

IniDocument::Line IniDocument::Parse(std::string text) {
    Line line{std::move(text), {}, std::nullopt, std::nullopt};
    const std::string_view content = Trim(line.Text);
    if (content.empty() || content.front() == ';') return line;
    if (content.front() == '[') {
        const auto close = content.find(']');
        // The name is the trimmed text between '[' and the first ']', and anything after ']' is
        // ignored: "[ Kalibrace ] x" names "Kalibrace". A header with no ']' is neither header nor
        // key.
        if (close != std::string_view::npos)
            line.Section = std::string(Trim(content.substr(1, close - 1)));
        return line;
    }
    const auto equals = content.find('=');
    if (equals != std::string_view::npos) {
        const std::string_view key = Trim(content.substr(0, equals));
        // The key is the trimmed text before the first '='; with no '=', or an empty key, the line
        // is kept as other.
        if (!key.empty()) line.Key = std::string(key);
    }
    return line;
}

std::optional<std::size_t> IniDocument::FindSection(std::string_view section) const {
    for (std::size_t i = 0; i < lines_.size(); ++i)
        if (lines_[i].Section && SameNameWin1250(*lines_[i].Section, section)) return i;
    return std::nullopt;
}

std::optional<std::size_t> IniDocument::FindKey(std::size_t header, std::string_view key) const {
    // The scan stops at the next header, so a key under a later header of the same name is never
    // found.
    for (std::size_t i = header + 1; i < lines_.size() && !lines_[i].Section; ++i)
        if (lines_[i].Key && SameNameWin1250(*lines_[i].Key, key)) return i;
    return std::nullopt;
}

std::optional<std::string> IniDocument::Get(std::string_view section, std::string_view key) const {
    const auto header = FindSection(Trim(section));
    if (!header) return std::nullopt;
    const auto at = FindKey(*header, Trim(key));
    if (!at) return std::nullopt;
    const std::string& text = lines_[*at].Text;
    // Key lines always hold a '=', so the value is the text after the first one.
    std::string_view value = Trim(std::string_view(text).substr(text.find('=') + 1));
    // Quotes go only when both ends carry the same mark: "'x'" gives x, but "\"x'" stays as it is.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    return std::string(value);
}

void IniDocument::Set(std::string_view section, std::string_view key, std::string_view value) {
    section = Trim(section);
    key = Trim(key);
    auto header = FindSection(section);
    if (!header) {
        // A blank line separates a new section from a non-blank last line.
        if (!lines_.empty() && !Trim(lines_.back().Text).empty()) lines_.push_back(Parse(""));
        lines_.push_back(Parse("[" + std::string(section) + "]"));
        header = lines_.size() - 1;
    }
    if (const auto at = FindKey(*header, key)) {
        // Keeps the key's stored name and the line's original break; the line is rebuilt with no
        // blanks around '='.
        Line changed = Parse(*lines_[*at].Key + "=" + std::string(value));
        changed.End = lines_[*at].End;
        lines_[*at] = std::move(changed);
        return;
    }
    // After the section's last key (or its header), before the blank lines and
    // comments that lead to the next section.
    std::size_t after = *header;
    // after ends on the section's last key line, so comments and blanks that follow it stay in
    // front of the next section.
    for (std::size_t i = *header + 1; i < lines_.size() && !lines_[i].Section; ++i)
        if (lines_[i].Key) after = i;
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(after + 1),
                  Parse(std::string(key) + "=" + std::string(value)));
}

std::string IniDocument::Bytes() const {
    std::string bytes;
    // New lines, and a last line that had no break, end with lineEnd_.
    for (const Line& line : lines_) bytes += line.Text + (line.End.empty() ? lineEnd_ : line.End);
    return bytes;
}

}  // namespace zk
