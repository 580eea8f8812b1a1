/*
 * Writes zkctl's results to one stream as text, JSON or CSV, and formats speeds, texts and
 * differences for them. FormatOf picks the format, with --json before --csv. Output only writes,
 * so the caller switches on Form(). JSON dumps use error_handler_t::replace, so invalid UTF-8 in a
 * text is replaced and does not throw.
 */
#include "cli/Output.h"

#include <ostream>

#include "core/PrintableText.h"
#include "protocol/BaudCode.h"
#include "service/CsvText.h"

namespace zk::cli {

Format FormatOf(const Options& options) {
    if (options.Json) return Format::AsJson;
    return options.Csv ? Format::AsCsv : Format::AsText;
}

void Output::Document(const Json& json) {
    // Indent of 2 spaces for a whole result.
    out_ << json.dump(2, ' ', false, Json::error_handler_t::replace) << "\n";
}

void Output::Line(const Json& json) {
    // Indent -1 keeps the JSON on a single line, one line per result of a series.
    out_ << json.dump(-1, ' ', false, Json::error_handler_t::replace) << "\n";
}

void Output::CsvLine(const std::vector<std::string>& fields) { out_ << zk::CsvLine(fields); }

void Output::RetriesLine(unsigned retries) {
    if (retries != 0) out_ << "Opakováno výměn: " << retries << "\n";
}

void Output::Flush() { out_.flush(); }

std::string SpeedText(std::uint32_t baud) { return std::to_string(baud) + " Bd"; }

std::string BaudCodeText(std::uint8_t code) {
    // BaudOfCode returning 0 marks an undefined code, shown as "kód N".
    return BaudOfCode(code) != 0 ? SpeedText(BaudOfCode(code)) : "kód " + std::to_string(code);
}

std::vector<std::string> PrintableTexts(std::vector<std::string> texts) {
    for (std::string& text : texts) text = PrintableText(text);
    return texts;
}

Json DifferencesJson(const std::vector<Difference>& differences) {
    Json list = Json::array();
    for (const Difference& d : differences)
        list.push_back({{"what", d.What}, {"from", d.From}, {"to", d.To}, {"text", d.Text()}});
    return list;
}

}  // namespace zk::cli
