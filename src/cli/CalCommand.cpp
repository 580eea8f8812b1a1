/*
 * Implements the "cal" sub-commands of zkctl. Record drives a CalibrationSession through its steps
 * (as found, zero and span adjustment, as left), taking each applied value from the terminal or a
 * values file, then saves the record. Report turns a saved record into a PDF certificate. Verify
 * loads a record and prints its hash and summary. History prints per input and range drift tables
 * from a module's record folder. AddCalCommands registers the options into CalOptions, CalChosen
 * tells whether a cal sub-command was parsed, and RunCal dispatches to the matching CalCommand
 * method.
 */
#include "cli/CalCommand.h"

#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <istream>
#include <nlohmann/json.hpp>
#include <ostream>
#include <thread>

#include "certificate/CalibrationCertificate.h"
#include "cli/UsageTexts.h"
#include "cli/Zkctl.h"
#include "core/PrintableText.h"
#include "core/TData.h"
#include "protocol/CommandSet.h"
#include "protocol/RangeCode.h"
#include "service/CalibrationDecision.h"
#include "service/CalibrationHistory.h"
#include "service/CalibrationRecordFile.h"
#include "service/CalibrationSession.h"
#include "service/ModuleIo.h"

namespace zk::cli {
namespace {

using Json = nlohmann::ordered_json;

constexpr const char* kWhat = "protokol kalibrace";
// Numbers at the terminal are written with a point, as zkctl writes them
// everywhere; a comma is taken as well.
constexpr const char* kSeparator = ".";

// fallthrough lets options the sub-command does not know be matched by the parent command, so
// global options can follow the sub-command name.
CLI::App* CalSub(CLI::App& parent, const char* name, const char* description) {
    CLI::App* sub = parent.add_subcommand(name, description);
    sub->fallthrough();
    sub->group("Podpříkazy");
    sub->option_defaults()->group("Volby");
    sub->set_help_flag("-h,--help", "vypíše nápovědu k podpříkazu");
    return sub;
}

bool NameTaken(const std::string& path) {
    // lstat so that a dangling link still counts as a taken name.
    struct stat st {};
    return lstat(path.c_str(), &st) == 0;
}

// The stop asked for with Ctrl-C ends a wait for a stable reading.
class TerminalClock : public SteadyWaitClock {
public:
    explicit TerminalClock(const CalRun& run) : run_(run) {}
    // Sleeps in slices of at most 20 ms and checks Stopping between them, so Ctrl-C ends a wait
    // within about 20 ms. A 200 ms wait is ten slices; on a stop it returns early and KeepGoing
    // then reports false.
    void SleepMs(unsigned milliseconds) override {
        const auto until =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        while (!run_.Stopping()) {
            const auto left = until - std::chrono::steady_clock::now();
            if (left <= std::chrono::steady_clock::duration::zero()) return;
            std::this_thread::sleep_for(
                std::min<std::chrono::steady_clock::duration>(left, std::chrono::milliseconds(20)));
        }
    }
    bool KeepGoing() override { return !run_.Stopping(); }

private:
    const CalRun& run_;
};

std::optional<unsigned> InputOf(std::string text) {
    if (text.rfind("AIN", 0) == 0 || text.rfind("ain", 0) == 0) text = text.substr(3);
    // At most two digits after the optional prefix: "AIN007" and "" are rejected before stoul, so
    // stoul only ever sees one or two digits and cannot throw.
    if (text.empty() || text.size() > 2 ||
        text.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    const unsigned input = static_cast<unsigned>(std::stoul(text));
    return input < kAnalogInputCount ? std::optional<unsigned>(input) : std::nullopt;
}

std::string RangeName(unsigned rangeCode) {
    const RangeFacts* range = RangeFactsOf(rangeCode);
    // Unknown range codes print as "?".
    return range != nullptr ? std::string(range->text) : "?";
}

// One JSON object per point, in the record's point order.
Json PointsJson(const std::vector<PointReading>& points) {
    Json list = Json::array();
    for (const PointReading& p : points)
        list.push_back({{"percentOfSpan", p.Percent},
                        {"applied", p.Applied},
                        {"mean", p.Mean},
                        {"error", p.Error},
                        {"errorPercentOfSpan", p.ErrorPercent},
                        {"pass", p.Pass}});
    return list;
}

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
    // The column count comes from the titles; cells beyond it are neither measured nor printed.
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
            // Every column except the first and the last is right-aligned. With five columns,
            // columns 1 to 3 get their padding on the left.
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

// Holds the run and the parsed options by reference for one sub-command call. values_ is opened
// only by Record with --values, and whether it is open decides if answers come from that file or
// the terminal.
class CalCommand {
public:
    CalCommand(CalRun& run, const CalOptions& o) : run_(run), o_(o) {}

    int Record();
    int Report();
    int Verify();
    int History();

private:
    int Setup(RecordSetup& setup);
    // Same order as CalRecordsRoot: --records, then the settings file, then DefaultRecordRoot.
    std::string RecordsRoot() const {
        if (!o_.recordsFolder.empty()) return o_.recordsFolder;
        if (!run_.Data().Calibration.RecordsFolder.empty())
            return run_.Data().Calibration.RecordsFolder;
        return DefaultRecordRoot();
    }
    // The next answer: from the values file, else from the terminal after
    // `prompt`. Empty when there is none (the file or input ended).
    std::optional<std::string> Answer(const std::string& prompt);
    bool Interactive() const { return !values_.is_open(); }
    bool AskYes(const std::string& question, bool byDefault);
    int StepFailed(const StepOutcome& outcome, int exchangeCode);

    CalRun& run_;
    const CalOptions& o_;
    // Closed unless --values was given; Interactive() and Answer() both depend on that.
    std::ifstream values_;
};

// Validates input and range first, since DefaultRecordSetup needs both. It then lays each given
// option over the defaults, and fills the reference and people fields from options or the
// remembered settings. Finally it checks the setup's consistency and then for missing required
// fields, failing with kExitUsage on the first problem.
int CalCommand::Setup(RecordSetup& setup) {
    const std::optional<unsigned> input = InputOf(o_.input);
    if (!input) return run_.Fail(kExitUsage, "vstup musí být AIN0-AIN11");
    const std::optional<std::uint8_t> range = RangeCodeOfText(o_.range);
    if (!range) return run_.Fail(kExitUsage, "rozsah \"" + o_.range + "\" neznám");
    setup = DefaultRecordSetup(*input, *range);

    if (!o_.points.empty()) {
        const auto points = ParsePointPercents(o_.points);
        if (!points)
            return run_.Fail(kExitUsage,
                             "zkušební body musí být čísla 0-100 (% rozsahu) oddělená středníkem");
        setup.PointPercents = *points;
    }
    if (o_.tolerance) setup.TolerancePercent = *o_.tolerance;
    if (o_.guardBand) setup.GuardBandPercent = *o_.guardBand;
    if (o_.readings) setup.Stability.Readings = *o_.readings;
    if (o_.band) setup.Stability.BandPercent = *o_.band;
    if (o_.readingInterval) setup.Stability.IntervalMs = *o_.readingInterval;
    if (o_.stableTimeout) {
        // Written as a negated range test so that a NaN, which fails every comparison, is rejected
        // too.
        if (!(*o_.stableTimeout >= 0 && *o_.stableTimeout <= 600))
            return run_.Fail(kExitUsage, "ustálení: časový limit musí být 0-600 s");
        // Seconds to milliseconds, rounded to nearest: 1.2345 s gives 1234.5 + 0.5 = 1235 ms.
        setup.Stability.TimeoutMs = static_cast<unsigned>(*o_.stableTimeout * 1000 + 0.5);
    }

    const CalibrationSettings& remembered = run_.Data().Calibration;
    // An option given even as an empty string wins over the setting, because only its presence is
    // tested.
    const auto pick = [](const std::optional<std::string>& option, const std::string& setting) {
        return option ? *option : setting;
    };
    ReferenceInstrument& reference = setup.Reference;
    reference.Maker = pick(o_.refMaker, remembered.ReferenceMaker);
    reference.Model = pick(o_.refModel, remembered.ReferenceModel);
    reference.SerialNumber = pick(o_.refSerial, remembered.ReferenceSerialNumber);
    reference.CertificateNumber = pick(o_.refCertificate, remembered.ReferenceCertificateNumber);
    reference.Uncertainty = pick(o_.refUncertainty, remembered.ReferenceUncertainty);
    const std::string due = pick(o_.refDue, remembered.ReferenceCertificateDue);
    // An empty due date is left unset and not checked; any other text must parse as a date, which
    // is stored in the parser's form.
    if (!due.empty()) {
        const std::optional<std::string> date = ParseDateText(due);
        if (!date)
            return run_.Fail(kExitUsage, "platnost kalibrace etalonu \"" + PrintableText(due) +
                                             "\" není datum (RRRR-MM-DD nebo D.M.RRRR)");
        reference.CertificateDue = *date;
    }
    setup.Technician = pick(o_.technician, remembered.Technician);
    setup.Ambient = pick(o_.ambient, remembered.Ambient);
    if (const std::string problem = SetupProblem(setup); !problem.empty())
        return run_.Fail(kExitUsage, problem);
    if (const std::string missing = MissingRecordFields(setup); !missing.empty())
        return run_.Fail(kExitUsage, "chybí " + missing +
                                         " (volby --technician, --ref-... nebo soubor "
                                         "nastavení, oddíl Kalibrace)");
    return kExitOk;
}

// In values mode the prompt and the line read are echoed to the error stream, so a run from a file
// shows every answer as if it had been typed.
std::optional<std::string> CalCommand::Answer(const std::string& prompt) {
    std::string line;
    if (!Interactive()) {
        if (!std::getline(values_, line)) return std::nullopt;
        run_.Err() << prompt << line << "\n" << std::flush;
        return line;
    }
    run_.Err() << prompt << std::flush;
    if (!std::getline(run_.In(), line)) return std::nullopt;
    return line;
}

// An empty answer or the end of input gives the default. Only the listed words mean yes, so "n",
// "Ano" or "YES" all mean no.
bool CalCommand::AskYes(const std::string& question, bool byDefault) {
    const std::optional<std::string> answer =
        Answer(question + (byDefault ? " [A/n] " : " [a/N] "));
    if (!answer || answer->empty()) return byDefault;
    const std::string& a = *answer;
    return a == "a" || a == "A" || a == "ano" || a == "y" || a == "yes";
}

// Maps a failed step to an exit code; results without their own code use `exchangeCode`, which the
// caller picks per step. Every message says nothing was saved, since the record is saved only
// after the last step.
int CalCommand::StepFailed(const StepOutcome& outcome, int exchangeCode) {
    switch (outcome.Result) {
        case StepResult::Stopped:
            return run_.Fail(kExitStopped, std::string(kWhat) + ": zastaven; nic nebylo uloženo");
        case StepResult::Unstable:
            return run_.Fail(kExitUnstable, outcome.Text + " Nic nebylo uloženo.");
        case StepResult::Mismatch:
            return run_.Fail(kExitMismatch, outcome.Text + " Nic nebylo uloženo.");
        case StepResult::MeasurementError:
            return run_.Fail(kExitWrite, outcome.Text + " Nic nebylo uloženo.");
        case StepResult::BadValue:
            return run_.Fail(kExitUsage, outcome.Text + " Nic nebylo uloženo.");
        default:
            return run_.Fail(exchangeCode,
                             std::string(kWhat) + ": " + outcome.Text + "; nic nebylo uloženo");
    }
}

int CalCommand::Record() {
    RecordSetup setup;
    if (const int code = Setup(setup); code != kExitOk) return code;
    // The values file is opened before connecting, so a wrong path fails without any module
    // traffic.
    if (!o_.valuesFile.empty()) {
        values_.open(o_.valuesFile);
        if (!values_.is_open())
            return run_.Fail(kExitFile,
                             "soubor hodnot " + PrintableText(o_.valuesFile) + " nelze otevřít");
    }
    if (const int code = run_.Connect(); code != kExitOk) return code;
    setup.Module = RecordedModuleOf(run_.Data(), o_.serial);

    TerminalClock clock(run_);
    CalibrationSession session(run_.Link(), clock);
    session.SetDecimalSeparator(kSeparator);
    if (const ServiceResult begun = session.Begin(setup); !begun.Ok())
        return run_.FailService(begun, kWhat);

    // The record lives in the session and fills in as steps succeed; the same reference is saved
    // at the end.
    const CalibrationRecord& record = session.Record();
    const unsigned places = RangeDecimals(setup.RangeCode);
    const std::string unit(RangeUnit(setup.RangeCode));
    std::ostream& out = run_.Out();
    const bool text = !run_.Json();
    if (text)
        out << "Protokol kalibrace AIN" << setup.Input << ", " << RangeName(setup.RangeCode)
            << ", modul " << PrintableText(record.Module.Identification) << " (adresa "
            << record.Module.Address << ")\n"
            << DecisionRuleText(record, kSeparator) << "\n"
            << std::flush;
    // The warning goes to the error stream, so it also appears in JSON mode without breaking the
    // JSON output.
    if (record.ReferenceOverdue)
        run_.Err() << "zkctl: varování: platnost kalibrace etalonu skončila "
                   << CzechDateText(record.Reference.CertificateDue) << "\n"
                   << std::flush;

    const auto say = [&](const std::string& line) {
        if (text) out << line << "\n" << std::flush;
    };
    // Step() moves on only after a successful measurement, so a retried or corrected value repeats
    // the same step on the next pass.
    while (session.Step() != RecordStep::Done) {
        const RecordStep step = session.Step();
        // Skipping is offered only at the zero step and only when the session allows it.
        // --skip-adjust skips without asking; with a values file and no flag, nobody is asked and
        // the adjustment goes ahead.
        if (step == RecordStep::AdjustZero && session.CanSkipAdjustment()) {
            bool skip = o_.skipAdjust;
            if (!skip && Interactive())
                skip = AskYes("Stav před seřízením vyhovuje. Vynechat seřízení?", false);
            if (skip) {
                const StepOutcome skipped = session.SkipAdjustment(
                    o_.skipAdjust
                        ? "stav před seřízením vyhovuje; seřízení vynecháno (--skip-adjust)"
                        : "stav před seřízením vyhovuje; technik seřízení vynechal");
                if (skipped.Result != StepResult::Done) return StepFailed(skipped, kExitNoReply);
                say("Seřízení vynecháno: stav po seřízení je stav před seřízením.");
                continue;
            }
        }
        const std::string instruction = session.Instruction();
        const double nominal = session.NominalValue();
        const std::string suggested = DecimalText(nominal, places, kSeparator) + " " + unit;
        std::string prompt;
        // The zero step only waits for Enter; whatever is typed is ignored because MeasureZero
        // takes no value.
        if (step == RecordStep::AdjustZero) {
            prompt = instruction + " Potvrď klávesou Enter: ";
        } else {
            prompt = instruction + " Přiložená hodnota [" + suggested + "]: ";
        }
        const std::optional<std::string> answer = Answer(prompt);
        // No answer means the terminal input ended or Ctrl-C was pressed, both reported as a stop.
        // With a values file and no stop asked for, the file ran out of lines before the last
        // step.
        if (!answer) {
            if (run_.Stopping() || Interactive())
                return run_.Fail(kExitStopped,
                                 std::string(kWhat) + ": zastaven; nic nebylo uloženo");
            return run_.Fail(kExitFile, "soubor hodnot " + PrintableText(o_.valuesFile) +
                                            " skončil dříve, než byl protokol úplný; nic nebylo "
                                            "uloženo");
        }
        double value = nominal;
        // An empty answer takes the nominal value shown in brackets as the applied value.
        if (step != RecordStep::AdjustZero && !answer->empty()) {
            const std::optional<double> typed = ParseDecimalText(*answer);
            if (!typed) {
                const StepOutcome bad{StepResult::BadValue,
                                      "Hodnota \"" + PrintableText(*answer) + "\" není číslo."};
                // From a file a bad number ends the run; at the terminal it is reported and the
                // same step is asked again.
                if (!Interactive()) return StepFailed(bad, kExitUsage);
                run_.Err() << bad.Text << "\n";
                continue;
            }
            value = *typed;
        }
        StepOutcome outcome;
        switch (step) {
            case RecordStep::AsFound:
            case RecordStep::AsLeft:
                outcome = session.MeasurePoint(value);
                break;
            case RecordStep::AdjustZero:
                outcome = session.MeasureZero();
                break;
            case RecordStep::AdjustSpan:
                outcome = session.MeasureSpan(value);
                break;
            // Done never reaches this switch because the loop ends on it; any other step would be
            // one this code does not handle.
            default:
                return run_.Fail(kExitUsage, std::string(kWhat) + ": neočekávaný krok");
        }
        if (outcome.Result == StepResult::Done) {
            if (!outcome.Text.empty()) say("  " + outcome.Text);
            // Printed once, on the pass where the step has just moved past the as-found points.
            if (step == RecordStep::AsFound && session.Step() != RecordStep::AsFound)
                say(std::string("Stav před seřízením: ") + PassText(session.AsFoundPasses()));
            continue;
        }
        // These results can be repeated at the same point. Mismatch, Stopped and any other failure
        // end the run.
        const bool repeatable = outcome.Result == StepResult::Unstable ||
                                outcome.Result == StepResult::BadValue ||
                                outcome.Result == StepResult::MeasurementError;
        if (!Interactive() || !repeatable || run_.Stopping())
            return StepFailed(outcome, step == RecordStep::AdjustSpan ? kExitWrite : kExitNoReply);
        run_.Err() << outcome.Text << "\n";
        // Only an unstable reading asks before measuring again (default yes). A bad value or
        // measurement error just repeats the prompt.
        if (outcome.Result == StepResult::Unstable && !AskYes("Změřit bod znovu?", true))
            return StepFailed(outcome, kExitNoReply);
    }

    std::string path, error;
    // Saving happens only here, after every step is done, which is why every earlier failure can
    // say nothing was saved.
    if (!SaveRecordInFolder(RecordsRoot(), record, path, error)) return run_.Fail(kExitFile, error);
    const bool pass = RecordPasses(record);
    if (run_.Json()) {
        // The replace error handler makes dump substitute invalid UTF-8 in texts instead of
        // throwing.
        out << Json{{"file", path},
                    {"pass", pass},
                    {"asFoundPass", PhasePasses(record.AsFound)},
                    {"adjusted", record.Adjustment.Performed},
                    {"referenceOverdue", record.ReferenceOverdue},
                    {"asFound", PointsJson(record.AsFound)},
                    {"asLeft", PointsJson(record.AsLeft)}}
                   .dump(2, ' ', false, Json::error_handler_t::replace)
            << "\n";
    } else {
        out << "Stav po seřízení: " << PassText(PhasePasses(record.AsLeft)) << "\n"
            << "Výsledek: " << (pass ? "VYHOVUJE" : "NEVYHOVUJE") << "\n"
            << "Protokol uložen do " << PrintableText(path) << "\n";
    }
    out.flush();
    // A failing record is still saved and printed; only the exit code and message tell it apart.
    if (!pass)
        return run_.Fail(kExitOutOfTolerance,
                         "vstup po kalibraci nevyhovuje toleranci; protokol je uložen");
    return kExitOk;
}

int CalCommand::Report() {
    const LoadedRecord loaded = LoadRecordFile(o_.file);
    if (!loaded.Valid()) return run_.Fail(kExitFile, loaded.Error);
    // Without -o the PDF goes next to the record, under the record's name with a .pdf extension.
    const std::string output = o_.output.empty() ? SiblingPath(o_.file, ".pdf") : o_.output;
    // Refused early with a clear message; `force` is also passed on so the certificate writer
    // replaces the file only when allowed.
    if (!o_.force && NameTaken(output))
        return run_.Fail(kExitFile, "soubor " + PrintableText(output) +
                                        " už existuje (přepíše ho volba --force)");
    std::string error;
    if (!WriteCalibrationCertificate(*loaded.Record, loaded.Hash, output, o_.force, error))
        return run_.Fail(kExitFile, error);
    if (run_.Json())
        run_.Out() << Json{{"file", output}, {"pass", RecordPasses(*loaded.Record)}}.dump(2)
                   << "\n";
    else
        run_.Out() << "Protokol PDF uložen do " << PrintableText(output) << "\n";
    return kExitOk;
}

int CalCommand::Verify() {
    const LoadedRecord loaded = LoadRecordFile(o_.file);
    // Any record that LoadRecordFile rejects is reported with its file name; every accepted one is
    // printed as intact with its SHA-256.
    if (!loaded.Valid()) return run_.Fail(kExitFile, PrintableText(o_.file) + ": " + loaded.Error);
    const CalibrationRecord& r = *loaded.Record;
    if (run_.Json()) {
        run_.Out() << Json{{"file", o_.file}, {"valid", true}, {"sha256", loaded.Hash}}.dump(2)
                   << "\n";
        return kExitOk;
    }
    run_.Out() << PrintableText(o_.file) << ": neporušený, SHA-256 " << loaded.Hash << "\n"
               << "AIN" << r.Input << ", " << RangeName(r.RangeCode) << ", "
               << PrintableText(r.Module.Identification) << ", " << UtcDisplayText(r.FinishedUtc)
               << ", " << (RecordPasses(r) ? "VYHOVUJE" : "NEVYHOVUJE") << "\n";
    return kExitOk;
}

int CalCommand::History() {
    // A folder given on the command line is used as is. Otherwise it is derived from --serial, and
    // without a serial the module is connected and identified.
    std::string folder = o_.file;
    if (folder.empty()) {
        RecordedModule module;
        module.SerialNumber = o_.serial;
        if (module.SerialNumber.empty()) {
            if (const int code = run_.Connect(); code != kExitOk) return code;
            module = RecordedModuleOf(run_.Data(), "");
        }
        folder = ModuleRecordFolder(RecordsRoot(), module);
    }
    std::optional<unsigned> input;
    std::optional<std::uint8_t> range;
    // The filters are parsed only when given, and the assignment inside the test keeps the parsed
    // value for filtering below.
    if (!o_.input.empty() && !(input = InputOf(o_.input)))
        return run_.Fail(kExitUsage, "vstup musí být AIN0-AIN11");
    if (!o_.range.empty() && !(range = RangeCodeOfText(o_.range)))
        return run_.Fail(kExitUsage, "rozsah \"" + o_.range + "\" neznám");

    const ModuleHistory history = LoadModuleHistory(folder);
    Json channels = Json::array();
    std::ostream& out = run_.Out();
    bool any = false;
    // One table per input and range pair found in the history; the filters drop the other pairs.
    for (const auto& [channelInput, channelRange] : HistoryChannels(history)) {
        if ((input && *input != channelInput) || (range && *range != channelRange)) continue;
        any = true;
        const std::vector<DriftRow> rows = DriftTable(history, channelInput, channelRange);
        if (run_.Json()) {
            Json list = Json::array();
            for (const DriftRow& row : rows) {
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
                                {"range", RangeName(channelRange)},
                                {"unit", RangeUnit(channelRange)},
                                {"rows", list}});
            continue;
        }
        std::vector<std::vector<std::string>> texts;
        for (const DriftRow& row : rows)
            texts.push_back(DriftRowTexts(row, channelRange, kSeparator));
        out << "AIN" << channelInput << ", " << RangeName(channelRange) << "\n"
            << TableText(DriftColumnTitles(channelRange), texts) << "\n";
    }
    // In JSON mode the problems go into the output. Text mode prints the "no record" notice only
    // when no channel matched.
    if (run_.Json()) {
        Json problems = Json::array();
        for (const std::string& problem : history.Problems) problems.push_back(problem);
        out << Json{{"folder", folder}, {"channels", channels}, {"problems", problems}}.dump(
                   2, ' ', false, Json::error_handler_t::replace)
            << "\n";
    } else if (!any) {
        out << "Ve složce " << PrintableText(folder) << " není žádný protokol kalibrace"
            << (input || range ? " tohoto vstupu a rozsahu" : "") << ".\n";
    }
    out.flush();
    for (const std::string& problem : history.Problems)
        run_.Err() << "zkctl: vynechán: " << problem << "\n";
    // Skipped records make the command fail with kExitFile even when the tables were printed.
    if (!history.Problems.empty())
        return run_.Fail(kExitFile, "některé protokoly nejsou neporušené (viz výše)");
    return kExitOk;
}

}  // namespace

void AddCalCommands(CLI::App& app, CalOptions& o) {
    CLI::App* cal =
        CalSub(app, "cal", "protokol kalibrace: stav před seřízením, seřízení, stav po seřízení");
    // Exactly one of record, report, verify or history must follow "cal".
    cal->require_subcommand(1);

    o.record = CalSub(*cal, "record",
                      "změří vstup v zkušebních bodech, seřídí ho a změří znovu; uloží protokol");
    o.record->add_option("vstup", o.input, "AIN0-AIN11")->required()->type_name("AINn");
    o.record->add_option("rozsah", o.range, "rozsah (\"+/- 10V ss\", \"20mA st\", 0-13)")
        ->required()
        ->type_name("ROZSAH");
    o.record->add_option("--points", o.points, "zkušební body v % rozsahu (0;25;50;75;100)")
        ->type_name("BODY");
    o.record->add_option("--tolerance", o.tolerance, "tolerance v % rozsahu (podle rozsahu)")
        ->type_name("%");
    o.record
        ->add_option("--guard-band", o.guardBand,
                     "ochranné pásmo v % rozsahu (0: jednoduché přijetí)")
        ->type_name("%");
    // NumberIn bounds the count to 1-1000 at parse time; --stable-timeout has no check here
    // because Setup bounds it to 0-600 s.
    o.record->add_option("--readings", o.readings, "ustálení: počet čtení v řadě (5)")
        ->check(NumberIn(1, 1000))
        ->type_name("N");
    o.record->add_option("--band", o.band, "ustálení: pásmo v % rozsahu (pětina tolerance)")
        ->type_name("%");
    o.record
        ->add_option("--reading-interval", o.readingInterval, "ustálení: odstup čtení v ms (200)")
        ->check(NumberIn(1, 600000))
        ->type_name("MS");
    o.record->add_option("--stable-timeout", o.stableTimeout, "ustálení: nejdéle v s (10)")
        ->type_name("S");
    // One line per prompted step; an empty line takes the nominal value, as at the terminal.
    o.record
        ->add_option("--values", o.valuesFile,
                     "přiložené hodnoty ze souboru, řádek na krok (prázdný: jmenovitá)")
        ->type_name("SOUBOR");
    o.record->add_flag("--skip-adjust", o.skipAdjust,
                       "vynechá seřízení, vyhovuje-li stav před seřízením");
    o.record->add_option("--serial", o.serial, "výrobní číslo modulu (složka protokolů)")
        ->type_name("TEXT");
    o.record->add_option("--technician", o.technician, "jméno technika")->type_name("TEXT");
    o.record->add_option("--ambient", o.ambient, "okolní podmínky")->type_name("TEXT");
    o.record->add_option("--ref-maker", o.refMaker, "etalon: výrobce")->type_name("TEXT");
    o.record->add_option("--ref-model", o.refModel, "etalon: typ")->type_name("TEXT");
    o.record->add_option("--ref-serial", o.refSerial, "etalon: výrobní číslo")->type_name("TEXT");
    o.record->add_option("--ref-certificate", o.refCertificate, "etalon: číslo kalibračního listu")
        ->type_name("TEXT");
    o.record->add_option("--ref-due", o.refDue, "etalon: platnost kalibrace do (RRRR-MM-DD)")
        ->type_name("DATUM");
    o.record->add_option("--ref-uncertainty", o.refUncertainty, "etalon: nejistota")
        ->type_name("TEXT");
    o.record->add_option("--records", o.recordsFolder, "složka protokolů")->type_name("SLOŽKA");

    o.report = CalSub(*cal, "report", "vytvoří z protokolu kalibrační list PDF");
    o.report->add_option("protokol", o.file, "protokol (JSON)")->required()->type_name("SOUBOR");
    o.report->add_option("-o,--output", o.output, "soubor PDF (jinak vedle protokolu)")
        ->type_name("SOUBOR");
    o.report->add_flag("--force", o.force, "přepíše existující soubor PDF");

    o.verify = CalSub(*cal, "verify", "ověří kontrolní součet SHA-256 protokolu");
    o.verify->add_option("protokol", o.file, "protokol (JSON)")->required()->type_name("SOUBOR");

    o.history = CalSub(*cal, "history",
                       "vypíše drift: předchozí stav po seřízení vedle nynějšího stavu před ním");
    o.history->add_option("složka", o.file, "složka protokolů modulu (jinak podle modulu)")
        ->type_name("SLOŽKA");
    o.history->add_option("--input", o.input, "jen vstup AINn")->type_name("AINn");
    o.history->add_option("--range", o.range, "jen rozsah")->type_name("ROZSAH");
    o.history->add_option("--serial", o.serial, "výrobní číslo modulu")->type_name("TEXT");
    o.history->add_option("--records", o.recordsFolder, "složka protokolů")->type_name("SLOŽKA");
}

// Each pointer is tested because it stays null until AddCalCommands has run.
bool CalChosen(const CalOptions& o) {
    return (o.record != nullptr && o.record->parsed()) ||
           (o.report != nullptr && o.report->parsed()) ||
           (o.verify != nullptr && o.verify->parsed()) ||
           (o.history != nullptr && o.history->parsed());
}

// Expects AddCalCommands to have set all four sub-command pointers. When none of record, report or
// verify was parsed, History runs.
int RunCal(CalRun& run, const CalOptions& options) {
    CalCommand command(run, options);
    if (options.record->parsed()) return command.Record();
    if (options.report->parsed()) return command.Report();
    if (options.verify->parsed()) return command.Verify();
    return command.History();
}

}  // namespace zk::cli
