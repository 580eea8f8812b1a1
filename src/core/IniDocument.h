#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zk {

// A Windows INI file held as its lines, in Windows-1250, read and changed the
// way the Windows profile functions do:
// - section and key names match without regard to letter case (Czech letters
//   included); of two equal sections, or two equal keys in a section, the
//   first one counts;
// - blanks around names and values do not count, and a value enclosed in
//   double or single quotes loses them;
// - a line ends at LF, CR LF or a lone CR;
// - lines starting with ';' are comments; lines that are neither a section
//   header nor a key are kept and otherwise ignored.
// A change rewrites only the line of its key (or adds one); every other line,
// comments and unknown sections and keys included, stays byte for byte.
class IniDocument {
public:
    IniDocument() = default;
    // The file's bytes; a NUL byte ends them.
    explicit IniDocument(std::string_view bytes);

    // Names and values in Windows-1250.
    std::optional<std::string> Get(std::string_view section, std::string_view key) const;
    // Sets the first such key, else adds it after the last key of the first
    // such section, else adds the section at the end.
    void Set(std::string_view section, std::string_view key, std::string_view value);

    // The file's bytes, each line ended as it was in the file read; new lines,
    // and a last line that had no break, end like the file's first line (else "\n").
    std::string Bytes() const;

private:
    struct Line {
        std::string Text;
        std::string End;                     // its line break as read; none for a new or last line
        std::optional<std::string> Section;  // a section header: its name
        std::optional<std::string> Key;      // a key line: its name
    };
    static Line Parse(std::string text);
    // Index of the first header of `section`, if any.
    std::optional<std::size_t> FindSection(std::string_view section) const;
    // Index of the first `key` line in the section whose header is at `header`.
    std::optional<std::size_t> FindKey(std::size_t header, std::string_view key) const;

    std::vector<Line> lines_;
    std::string lineEnd_ = "\n";
};

// Letter case of Windows-1250 text folded for comparison.
bool SameNameWin1250(std::string_view a, std::string_view b);

}  // namespace zk
