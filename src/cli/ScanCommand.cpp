/*
 * Runs the scan sub-command. It checks the address range and interface, then builds a scan plan
 * for the configured speed or, with --all-speeds, for every speed. It opens the line through the
 * driver, runs the scan with terminal progress, restores the line, prints the rows and maps the
 * outcome to an exit code. ScanRowJson and PrintOutcome render the same ScanRowTexts columns in
 * JSON, CSV or text form.
 */
#include <optional>

#include "cli/Commands.h"
#include "cli/Session.h"
#include "comm/LineSettings.h"
#include "protocol/BaudCode.h"
#include "protocol/InterfaceTraits.h"
#include "service/ModuleScan.h"
#include "service/ScanSession.h"

namespace zk::cli {
namespace {

Json ScanRowJson(const ScanRow& row) {
    Json json = {{"address", row.Address}};
    // A row without a speed code gets a JSON null for its baud.
    json["baud"] = row.BaudCode ? Json(BaudOfCode(*row.BaudCode)) : Json(nullptr);
    json["found"] = row.Found();
    const std::vector<std::string> texts = ScanRowTexts(row);
    // Columns 2 to 4 of ScanRowTexts are model, version and note; columns 0 and 1, the address and
    // speed, are used only by the text and CSV forms.
    json["model"] = texts[2];
    json["version"] = texts[3];
    json["note"] = texts[4];
    return json;
}

void PrintOutcome(Session& session, const ScanOutcome& outcome) {
    Output& output = session.Output;
    switch (output.Form()) {
        case Format::AsJson: {
            Json rows = Json::array();
            for (const ScanRow& row : outcome.Rows) rows.push_back(ScanRowJson(row));
            session.PrintJson(
                {{"found", outcome.FoundCount()}, {"stopped", outcome.Stopped}, {"rows", rows}});
            break;
        }
        case Format::AsCsv:
            output.CsvLine(ScanColumnTitles());
            for (const ScanRow& row : outcome.Rows)
                output.CsvLine(PrintableTexts(ScanRowTexts(row)));
            break;
        case Format::AsText:
            for (const ScanRow& row : outcome.Rows) {
                const std::vector<std::string> t = PrintableTexts(ScanRowTexts(row));
                // The text line leaves out an empty speed and prints "model v.version" only when a
                // model is known. The dash appears only when both a model and a note are present,
                // so a bare note follows the colon directly.
                output.Text() << "adresa " << t[0] << (t[1].empty() ? "" : ", " + t[1]) << ": "
                              << (t[2].empty() ? "" : t[2] + " v." + t[3])
                              << (t[4].empty() || t[2].empty() ? "" : " – ") << t[4] << "\n";
            }
            output.Text() << "Nalezeno modulů: " << outcome.FoundCount() << "\n";
            break;
    }
    output.Flush();
}

}  // namespace

int ScanCommand(Session& session) {
    const Options& o = session.Options;
    const TData& data = session.Data;
    if (o.ScanFrom > o.ScanTo)
        return session.Fail(kExitUsage, "počáteční adresa je větší než koncová");
    if (!IsInterfaceKind(data.InterfaceType))
        return session.Fail(kExitUsage, "rozhraní není zvoleno (volba --interface)");
    const InterfaceKind kind = data.InterfaceType;
    // An empty speed makes the plan cover every speed.
    const std::optional<std::uint8_t> speed =
        o.AllSpeeds ? std::nullopt : BaudCodeOf(data.BaudRate);
    const ScanPlan plan =
        MakeScanPlan(kind, ParityCode(data.Parity), static_cast<std::uint8_t>(o.ScanFrom),
                     static_cast<std::uint8_t>(o.ScanTo), speed, o.Timeout);
    if (session.Output.Form() == Format::AsText) {
        // Interfaces without a line speed get no speed part in the heading.
        const std::string speeds = !HasLineSpeed(kind) ? ""
                                   : speed             ? ", " + SpeedText(BaudOfCode(*speed))
                                                       : ", všechny rychlosti";
        session.Output.Text() << "Vyhledávání na adresách " << o.ScanFrom << "-" << o.ScanTo
                              << speeds << ", nejvýše " << DurationText(ScanDuration(plan)) << "\n";
        session.Output.Flush();
    }
    DriverScanLine line(session.Data);
    if (const std::uint32_t code = line.Begin(plan); code != 0)
        return session.Fail(kExitConnection,
                            "Chyba inicializace připojení - " + line.ErrorText(code));
    ScanOutcome outcome;
    {
        // The inner scope destroys the progress object, wiping its line from standard error,
        // before the line is restored and the results are printed.
        TerminalProgress progress = session.Progress();
        outcome = RunScan(line, plan, progress);
    }
    // End runs after every successful Begin, even for a stopped scan, and its result is checked
    // only after printing, so the rows found are shown even when the line cannot be restored.
    const std::uint32_t restored = line.End();

    PrintOutcome(session, outcome);
    // Failures are reported in a fixed order: a line error first, then a failed restore, then a
    // stop by Ctrl-C, and last an empty result with the no-reply code.
    if (outcome.LineCode != 0) return session.Fail(kExitConnection, outcome.LineText);
    if (restored != 0)
        return session.Fail(kExitConnection,
                            "připojení nelze obnovit: " + line.ErrorText(restored));
    if (outcome.Stopped) return session.Fail(kExitStopped, "vyhledávání zastaveno");
    if (outcome.FoundCount() == 0) return session.Fail(kExitNoReply, "žádný modul neodpověděl");
    return kExitOk;
}

}  // namespace zk::cli
