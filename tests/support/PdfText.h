#pragma once

#include <array>
#include <cstdio>
#include <optional>
#include <string>

namespace zktest {

// The text of a PDF as poppler's pdftotext reads it (the layout kept, lines
// as on the page); empty when pdftotext was not found at configure time or
// cannot read the file.
inline std::optional<std::string> PdfText(const std::string& pdf) {
#ifdef ZK_PDFTOTEXT
    std::string command = "'";
    command += ZK_PDFTOTEXT;
    command += "' -q -layout '";
    command += pdf;
    command += "' -";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return std::nullopt;
    std::string text;
    std::array<char, 4096> chunk{};
    while (const std::size_t n = std::fread(chunk.data(), 1, chunk.size(), pipe))
        text.append(chunk.data(), n);
    if (pclose(pipe) != 0) return std::nullopt;
    return text;
#else
    (void)pdf;
    return std::nullopt;
#endif
}

inline bool PdfTextAvailable() {
#ifdef ZK_PDFTOTEXT
    return true;
#else
    return false;
#endif
}

}  // namespace zktest
