/*
 * Turns a log header and sample rows into CSV text in the chosen style: every line goes through
 * Line, which joins fields with the separator and quotes any that need it, and values use the
 * style's decimal mark so it never clashes with the separator. Row columns follow the header's
 * channel order, two per channel.
 */
#include "trend/TrendCsv.h"

#include <cstdio>
#include <ctime>

#include "core/PrintableText.h"

namespace zk {
namespace {

// A field that holds the separator, a quote or a line break is quoted, its
// quotes doubled.
std::string Field(const std::string& text, char separator) {
    // Example: a"b with ';' becomes "a""b".
    if (text.find_first_of(std::string{separator, '"', '\n', '\r'}) == std::string::npos)
        return text;
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

void Line(std::string& out, const std::vector<std::string>& fields, char separator) {
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) out += separator;
        out += Field(fields[i], separator);
    }
    out += '\n';
}

std::string ValueText(const SampleCell& cell, const ChannelInfo& channel, CsvStyle style) {
    char text[64];
    if (channel.Id.Kind == ChannelKind::Analog) {
        // Analog values keep the places the module reported; other kinds print as whole numbers.
        std::snprintf(text, sizeof text, "%.*f", int(cell.Decimals), cell.Value);
    } else {
        std::snprintf(text, sizeof text, "%.0f", cell.Value);
    }
    std::string value = text;
    // Example: 1.25 in the ';' style becomes "1,25".
    if (style.DecimalPoint() != '.')
        for (char& c : value)
            if (c == '.') c = style.DecimalPoint();
    return value;
}

}  // namespace

std::string IsoUtcText(std::int64_t utcNs) {
    std::int64_t ms = utcNs / 1'000'000;
    // Division truncates toward zero, so negative times are stepped down to floor them: -1 ns
    // gives ms -1, then seconds 0 and millis -1, corrected below to seconds -1 and millis 999.
    if (utcNs < 0 && utcNs % 1'000'000 != 0) --ms;
    std::time_t seconds = static_cast<std::time_t>(ms / 1000);
    int millis = static_cast<int>(ms % 1000);
    if (millis < 0) {
        millis += 1000;
        --seconds;
    }
    std::tm tm{};
    gmtime_r(&seconds, &tm);
    char text[80];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900,
                  tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, millis);
    return text;
}

std::string CsvHeaderText(const LogHeader& header, CsvStyle style) {
    const char s = style.Separator;
    std::string out;
    Line(out, {"# zksetup: průběh hodnot"}, s);
    Line(out,
         {"# modul", PrintableText(header.Model), "verze", PrintableText(header.Version),
          "identifikace", PrintableText(header.Identification)},
         s);
    Line(out, {"# adresa", std::to_string(header.Address), "rozhraní", header.Interface}, s);
    for (const ChannelInfo& channel : header.Channels) {
        std::vector<std::string> fields{"# kanál", channel.Name};
        if (!channel.RangeText.empty()) fields.insert(fields.end(), {"rozsah", channel.RangeText});
        // Channels without a unit are described as 0/1 lanes or as counts ("pulzy").
        fields.insert(fields.end(), {"jednotka", channel.Unit.empty()
                                                     ? std::string(channel.Lane ? "0/1" : "pulzy")
                                                     : channel.Unit});
        Line(out, fields, s);
    }
    // Two title columns per channel, value and status, between the time and ms columns and the
    // failures column.
    std::vector<std::string> titles{"cas_utc", "ms"};
    for (const ChannelInfo& channel : header.Channels) {
        titles.push_back(channel.Unit.empty() ? channel.Name
                                              : channel.Name + " [" + channel.Unit + "]");
        titles.push_back(channel.Name + " stav");
    }
    titles.emplace_back("chyby");
    Line(out, titles, s);
    return out;
}

std::string CsvRowText(const SampleRow& row, std::int64_t startNs,
                       const std::vector<ChannelInfo>& channels, CsvStyle style) {
    std::vector<std::string> fields{IsoUtcText(row.UtcNs),
                                    std::to_string((row.MonotonicNs - startNs) / 1'000'000)};
    for (std::size_t i = 0; i < channels.size(); ++i) {
        // A row with fewer cells than channels gets status 10 for the missing ones, so their value
        // is empty.
        const SampleCell cell = i < row.Cells.size() ? row.Cells[i] : SampleCell{0, 10, 0};
        fields.push_back(cell.Ok() ? ValueText(cell, channels[i], style) : std::string());
        fields.push_back(std::to_string(cell.Status));
    }
    std::string failures;
    for (const auto& [status, text] : row.FailureTexts)
        failures += (failures.empty() ? "" : " | ") + std::to_string(status) + ": " + text;
    fields.push_back(failures);
    std::string out;
    Line(out, fields, style.Separator);
    return out;
}

}  // namespace zk
