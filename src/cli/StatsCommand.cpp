/*
 * Summarises a trace file without connecting to a module. It reads the first file named as a trace
 * and warns about each damaged line with its line number. Every record is fed to TraceStatistics,
 * and the resulting per-address, per-command table is printed either as JSON rows or as a
 * fixed-width text table under a header line.
 */
#include <fstream>
#include <iomanip>
#include <sstream>

#include "cli/Commands.h"
#include "cli/Session.h"
#include "core/PrintableText.h"
#include "protocol/CommandSet.h"
#include "trace/TraceReader.h"
#include "trace/TraceStatistics.h"

namespace zk::cli {
namespace {

std::string CommandText(std::uint8_t command) {
    const std::string_view name = CommandName(command);
    // A command with no known name prints as its number. For example, an unnamed command 200
    // prints as "200".
    return name.empty() ? std::to_string(command) : std::string(name);
}

std::string FailuresText(const ExchangeStatistics& s) {
    std::string text;
    for (const auto& [code, count] : s.FailuresByCode) {
        if (!text.empty()) text += ", ";
        // Each code prints as code×count, joined by commas, for example "3×2, 7×1". With no
        // failures the text is "-".
        text += std::to_string(code) + "×" + std::to_string(count);
    }
    return text.empty() ? "-" : text;
}

Json StatisticsJson(const StatisticsTable& table) {
    Json rows = Json::array();
    for (const auto& [key, s] : table) {
        Json failures = Json::object();
        // JSON object keys must be strings, so each failure code becomes a text key with its count
        // as the value.
        for (const auto& [code, count] : s.FailuresByCode) failures[std::to_string(code)] = count;
        rows.push_back({{"address", key.Address},
                        {"command", key.Command},
                        {"count", s.Count},
                        {"failures", failures},
                        {"rtt_us",
                         {{"min", s.RoundTrip.Min},
                          {"p50", s.RoundTrip.P50},
                          {"p95", s.RoundTrip.P95},
                          {"p99", s.RoundTrip.P99},
                          {"max", s.RoundTrip.Max}}}});
    }
    return rows;
}

void PrintTable(std::ostream& out, const StatisticsTable& table) {
    out << "adresa  příkaz           počet  chyby  min µs  p50 µs  p95 µs  p99 µs  max µs  "
           "chyby podle kódu\n";
    for (const auto& [key, s] : table) {
        std::ostringstream row;
        // int{} makes the 8-bit address print as a number rather than a character. The setw widths
        // line up the row with the header's columns.
        row << std::setw(6) << int{key.Address} << "  " << std::left << std::setw(15)
            << CommandText(key.Command) << std::right << std::setw(7) << s.Count << std::setw(7)
            << s.Failures();
        for (const std::uint64_t t :
             {s.RoundTrip.Min, s.RoundTrip.P50, s.RoundTrip.P95, s.RoundTrip.P99, s.RoundTrip.Max})
            row << std::setw(8) << t;
        out << row.str() << "  " << FailuresText(s) << "\n";
    }
}

}  // namespace

int StatsCommand(Session& session) {
    // Options.Files must be non-empty, because front() is taken without a check.
    const std::string& file = session.Options.Files.front();
    std::ifstream in(file, std::ios::binary);
    if (!in) return session.Fail(kExitFile, "soubor " + PrintableText(file) + " nelze číst");
    const TraceFileContents contents = ReadTrace(in);
    for (const TraceLineError& e : contents.Errors)
        session.Warn(PrintableText(file) + ", řádek " + std::to_string(e.Line) + ": " +
                     PrintableText(e.Reason));
    TraceStatistics statistics;
    for (const TraceRecord& r : contents.Records) statistics.Add(r);
    const StatisticsTable table = statistics.Session();
    if (session.Output.Form() == Format::AsJson) {
        session.PrintJson({{"records", contents.Records.size()},
                           {"damagedLines", contents.Errors.size()},
                           {"statistics", StatisticsJson(table)}});
    } else {
        session.Output.Text() << "Záznamů: " << contents.Records.size()
                              << ", výměn: " << statistics.Exchanges() << "\n";
        PrintTable(session.Output.Text(), table);
    }
    // A file that has damaged lines and no readable record ends with kExitFile, after the warnings
    // and the empty table. An empty file with no errors still ends with kExitOk.
    if (contents.Records.empty() && !contents.Errors.empty()) return kExitFile;
    return kExitOk;
}

}  // namespace zk::cli
