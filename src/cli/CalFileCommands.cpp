/*
 * Serves the file-side cal sub-commands. report turns a loaded record file into a PDF certificate,
 * verify prints the hash and a summary of a record that loaded, and history gathers a module's
 * records into one drift table per input and range. Each reads its options from the session, loads
 * records through the record-file and history services, and writes either text or a single JSON
 * object depending on the session's output form. Failures go through session.Fail with a file or
 * usage exit code. history prints its tables first and only then fails on any records it skipped.
 */
#include <sys/stat.h>

#include <nlohmann/json.hpp>
#include <ostream>

#include "certificate/CalibrationCertificate.h"
#include "cli/CalArguments.h"
#include "cli/Commands.h"
#include "cli/Session.h"
#include "core/PrintableText.h"
#include "protocol/RangeCode.h"
#include "service/CalibrationDecision.h"
#include "service/CalibrationHistory.h"
#include "service/CalibrationRecordFile.h"
#include "service/CalibrationSession.h"
#include "service/ModuleIo.h"

namespace zk::cli {
namespace {

// The same decimal separator the record command uses, so numbers in the drift tables read like the
// ones typed during recording.
constexpr const char* kSeparator = kCalSeparator;

// True when anything at all exists under the name, including a dangling symbolic link, because
// lstat does not follow the link; report uses it to refuse an existing output unless --force is
// given.
bool NameTaken(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0;
}

// Counts UTF-8 characters by skipping continuation bytes (bit pattern 10xxxxxx). For example "č"
// is two bytes but counts as one, so Czech column text pads to the right width.
std::size_t Characters(const std::string& text) {
    std::size_t characters = 0;
    for (const char c : text)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++characters;
    return characters;
}

// Columns padded to their widest text (counted in characters, not bytes);
// the numbers in the middle right-aligned.
std::string TableText(const std::vector<std::string>& titles,
                      const std::vector<std::vector<std::string>>& rows) {
    // There is one width per title; cells past the title count are neither measured nor printed.
    std::vector<std::size_t> widths(titles.size(), 0);
    const auto measure = [&](const std::vector<std::string>& cells) {
        for (std::size_t c = 0; c < cells.size() && c < widths.size(); ++c)
            widths[c] = std::max(widths[c], Characters(cells[c]));
    };
    measure(titles);
    for (const auto& row : rows) measure(row);
    std::string text;
    const auto line = [&](const std::vector<std::string>& cells) {
        std::string out;
        for (std::size_t c = 0; c < cells.size() && c < widths.size(); ++c) {
            const std::string pad(widths[c] - Characters(cells[c]), ' ');
            // The first and last columns are left-aligned and every column between them is
            // right-aligned; with three columns only the middle one is right-aligned.
            const bool right = c > 0 && c + 1 < cells.size();
            out += (c > 0 ? "  " : "") + (right ? pad + cells[c] : cells[c] + pad);
        }
        while (!out.empty() && out.back() == ' ') out.pop_back();
        text += out + "\n";
    };
    line(titles);
    for (const auto& row : rows) line(row);
    return text;
}

}  // namespace

int CalReportCommand(Session& session) {
    const CalOptions& o = session.Options.Cal;
    const LoadedRecord loaded = LoadRecordFile(o.File);
    if (!loaded.Valid()) return session.Fail(kExitFile, loaded.Error);
    // Without --output, the PDF goes beside the record under the same name with a .pdf extension.
    const std::string output = o.Output.empty() ? SiblingPath(o.File, ".pdf") : o.Output;
    // The existence check comes before any writing; Force is also passed on so the writer may
    // replace an existing file.
    if (!o.Force && NameTaken(output))
        return session.Fail(kExitFile, "soubor " + PrintableText(output) +
                                           " už existuje (přepíše ho volba --force)");
    std::string error;
    if (!WriteCalibrationCertificate(*loaded.Record, loaded.Hash, output, o.Force, error))
        return session.Fail(kExitFile, error);
    if ((session.Output.Form() == Format::AsJson))
        session.PrintJson(Json{{"file", output}, {"pass", RecordPasses(*loaded.Record)}});
    else
        session.Output.Text() << "Protokol PDF uložen do " << PrintableText(output) << "\n";
    return kExitOk;
}

int CalVerifyCommand(Session& session) {
    const CalOptions& o = session.Options.Cal;
    const LoadedRecord loaded = LoadRecordFile(o.File);
    // The file name prefixes the load error so the message says which record failed.
    if (!loaded.Valid())
        return session.Fail(kExitFile, PrintableText(o.File) + ": " + loaded.Error);
    const CalibrationRecord& r = *loaded.Record;
    // Reaching this point means the record loaded and its hash was computed, so "valid" is always
    // true here; an unreadable or altered file has already failed above.
    if ((session.Output.Form() == Format::AsJson)) {
        session.PrintJson(Json{{"file", o.File}, {"valid", true}, {"sha256", loaded.Hash}});
        return kExitOk;
    }
    session.Output.Text() << PrintableText(o.File) << ": neporušený, SHA-256 " << loaded.Hash
                          << "\n"
                          << "AIN" << r.Input << ", " << CalRangeName(r.RangeCode) << ", "
                          << PrintableText(r.Module.Identification) << ", "
                          << UtcDisplayText(r.FinishedUtc) << ", "
                          << (RecordPasses(r) ? "VYHOVUJE" : "NEVYHOVUJE") << "\n";
    return kExitOk;
}

int CalHistoryCommand(Session& session) {
    const CalOptions& o = session.Options.Cal;
    std::string folder = o.File;
    // With no folder argument, the folder is derived from the module: from --serial alone without
    // connecting, otherwise from the connected module's data.
    if (folder.empty()) {
        RecordedModule module;
        module.SerialNumber = o.Serial;
        if (module.SerialNumber.empty()) {
            if (const int code = session.Connect(); code != kExitOk) return code;
            module = RecordedModuleOf(session.Data, "");
        }
        folder = ModuleRecordFolder(CalRecordsRoot(o, session.Data), module);
    }
    std::optional<unsigned> input;
    std::optional<std::uint8_t> range;
    // Each filter is set only when its option text is non-empty; text that does not parse is a
    // usage error rather than an ignored filter.
    if (!o.Input.empty() && !(input = CalInputOf(o.Input)))
        return session.Fail(kExitUsage, "vstup musí být AIN0-AIN11");
    if (!o.Range.empty() && !(range = RangeCodeOfText(o.Range)))
        return session.Fail(kExitUsage, "rozsah \"" + o.Range + "\" neznám");

    const ModuleHistory history = LoadModuleHistory(folder);
    Json channels = Json::array();
    std::ostream& out = session.Output.Text();
    bool any = false;
    // Each channel is an input and range pair found in the history; any becomes true only if at
    // least one channel passes both filters.
    for (const auto& [channelInput, channelRange] : HistoryChannels(history)) {
        if ((input && *input != channelInput) || (range && *range != channelRange)) continue;
        any = true;
        const std::vector<DriftRow> rows = DriftTable(history, channelInput, channelRange);
        if ((session.Output.Form() == Format::AsJson)) {
            Json list = Json::array();
            for (const DriftRow& row : rows) {
                // Values the row lacks become JSON null instead of being left out.
                const auto optional = [](const std::optional<double>& v) {
                    return v ? Json(*v) : Json(nullptr);
                };
                list.push_back({{"finished", row.FinishedUtc},
                                {"technician", row.Technician},
                                {"file", row.Path},
                                {"percentOfSpan", row.Percent},
                                {"nominal", row.Nominal},
                                {"previousAsLeftError", optional(row.PreviousAsLeftError)},
                                {"asFoundError", optional(row.AsFoundError)},
                                {"drift", optional(row.Drift)},
                                {"asLeftError", optional(row.AsLeftError)}});
            }
            channels.push_back({{"input", "AIN" + std::to_string(channelInput)},
                                {"rangeCode", channelRange},
                                {"range", CalRangeName(channelRange)},
                                {"unit", RangeUnit(channelRange)},
                                {"rows", list}});
            // In JSON mode the channel is only collected here; the whole object is printed once
            // after the loop.
            continue;
        }
        std::vector<std::vector<std::string>> texts;
        for (const DriftRow& row : rows)
            texts.push_back(DriftRowTexts(row, channelRange, kSeparator));
        out << "AIN" << channelInput << ", " << CalRangeName(channelRange) << "\n"
            << TableText(DriftColumnTitles(channelRange), texts) << "\n";
    }
    if ((session.Output.Form() == Format::AsJson)) {
        Json problems = Json::array();
        for (const std::string& problem : history.Problems) problems.push_back(problem);
        session.PrintJson(Json{{"folder", folder}, {"channels", channels}, {"problems", problems}});
    } else if (!any) {
        out << "Ve složce " << PrintableText(folder) << " není žádný protokol kalibrace"
            << (input || range ? " tohoto vstupu a rozsahu" : "") << ".\n";
    }
    // Flushing first makes the tables appear before the skipped-record messages on the error
    // stream.
    out.flush();
    for (const std::string& problem : history.Problems)
        session.Err() << "zkctl: vynechán: " << problem << "\n";
    // Any skipped record makes the exit code kExitFile, even though the tables for the intact
    // records were printed.
    if (!history.Problems.empty())
        return session.Fail(kExitFile, "některé protokoly nejsou neporušené (viz výše)");
    return kExitOk;
}

}  // namespace zk::cli
