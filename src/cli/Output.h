#pragma once

#include <cstdint>
#include <iosfwd>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "cli/Options.h"
#include "service/SnapshotCompare.h"

namespace zk::cli {

// zkctl's results on standard output: text lines, JSON or CSV. Texts that
// came from a module or a file are shown escaped in text and CSV; JSON
// carries them as they are.

using Json = nlohmann::ordered_json;

// --json wins over --csv.
enum class Format { AsText, AsJson, AsCsv };
Format FormatOf(const Options& options);

class Output {
public:
    Output(std::ostream& out, Format format) : out_(out), format_(format) {}

    Format Form() const { return format_; }
    // The stream itself, for text lines.
    std::ostream& Text() { return out_; }
    // A whole result, indented.
    void Document(const Json& json);
    // One result of a series on one line.
    void Line(const Json& json);
    void CsvLine(const std::vector<std::string>& fields);
    // "Opakováno výměn: N" after a text result, when there were any.
    void RetriesLine(unsigned retries);
    void Flush();

private:
    std::ostream& out_;
    Format format_;
};

std::string SpeedText(std::uint32_t baud);
// A speed code's speed, or "kód N" for a code the module does not define.
std::string BaudCodeText(std::uint8_t code);
std::vector<std::string> PrintableTexts(std::vector<std::string> texts);
Json DifferencesJson(const std::vector<Difference>& differences);

}  // namespace zk::cli
