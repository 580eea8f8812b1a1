/*
 * Runs cal record. It checks the options and remembered settings into a RecordSetup, connects,
 * then drives a CalibrationSession step by step: as-found points, zero and span adjustment,
 * as-left points. Each applied value is asked for on the terminal or read from a values file. The
 * session decides the order of steps; this code prompts, parses, calls the matching measure method
 * and maps failed outcomes to exit codes. Nothing is saved until every step is done. Then the
 * record is written to the records folder, and a failing result returns kExitOutOfTolerance
 * although the file is kept.
 */
#include <chrono>
#include <fstream>
#include <istream>
#include <nlohmann/json.hpp>
#include <ostream>

#include "cli/CalArguments.h"
#include "cli/Commands.h"
#include "cli/Session.h"
#include "core/NumberText.h"
#include "core/PrintableText.h"
#include "protocol/RangeCode.h"
#include "service/CalibrationDecision.h"
#include "service/CalibrationRecordFile.h"
#include "service/CalibrationSession.h"
#include "service/ModuleIo.h"

namespace zk::cli {
namespace {

constexpr const char* kWhat = "protokol kalibrace";
constexpr const char* kSeparator = kCalSeparator;

// The stop asked for with Ctrl-C ends a wait for a stable reading.
class TerminalClock : public SteadyWaitClock {
public:
    explicit TerminalClock(Session& run) : run_(run) {}
    // Waits by Session::Pause, so the session's stability wait sleeps through the same session
    // that watches for a stop.
    void SleepMs(unsigned milliseconds) override {
        run_.Pause(std::chrono::milliseconds(milliseconds));
    }
    // Returns false once a stop is requested, which ends the wait for a stable reading.
    bool KeepGoing() override { return !run_.Stopping(); }

private:
    Session& run_;
};

// One JSON object per test point: its percent of span, applied value, mean reading, error in units
// and in percent of span, and whether it passed.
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

// cal record: as found, the adjustment, as left, each step prompted on the
// terminal or its applied value read from --values; the record saved.
class CalRecord {
public:
    // Holds references to the session and its cal options, so the session must outlive this
    // object.
    explicit CalRecord(Session& session) : run_(session), o_(session.Options.Cal) {}

    int Run();

private:
    int Setup(RecordSetup& setup);
    // The next answer: from the values file, else from the terminal after
    // `prompt`. Empty when there is none (the file or input ended).
    std::optional<std::string> Answer(const std::string& prompt);
    // Interactive means no values file was opened; values_ is opened only in Run, and only when
    // --values is given.
    bool Interactive() const { return !values_.is_open(); }
    bool AskYes(const std::string& question, bool byDefault);
    int StepFailed(const StepOutcome& outcome, int exchangeCode);

    Session& run_;
    const CalOptions& o_;
    std::ifstream values_;
};

// Starts from the defaults for the input and range, then overrides them with the options and with
// remembered calibration settings. Returns kExitOk, or the code from Fail, in which case setup may
// be only partly filled.
int CalRecord::Setup(RecordSetup& setup) {
    const std::optional<unsigned> input = CalInputOf(o_.Input);
    if (!input) return run_.Fail(kExitUsage, "vstup musí být AIN0-AIN11");
    const std::optional<std::uint8_t> range = RangeCodeOfText(o_.Range);
    if (!range) return run_.Fail(kExitUsage, "rozsah \"" + o_.Range + "\" neznám");
    setup = DefaultRecordSetup(*input, *range);

    if (!o_.Points.empty()) {
        const auto points = ParsePointPercents(o_.Points);
        if (!points)
            return run_.Fail(kExitUsage,
                             "zkušební body musí být čísla 0-100 (% rozsahu) oddělená středníkem");
        setup.PointPercents = *points;
    }
    // The percentages and the time-out: numbers with a point or a comma.
    struct Fraction {
        const std::string& Text;
        const char* Option;
        double& Into;
    };
    // The time-out is handled in seconds: the default in milliseconds is converted (30000 ms
    // becomes 30.0), a parsed option replaces it, and the result is converted back below.
    double timeoutSeconds = setup.Stability.TimeoutMs / 1000.0;
    for (const Fraction& f : {Fraction{o_.Tolerance, "--tolerance", setup.TolerancePercent},
                              Fraction{o_.GuardBand, "--guard-band", setup.GuardBandPercent},
                              Fraction{o_.Band, "--band", setup.Stability.BandPercent},
                              Fraction{o_.StableTimeout, "--stable-timeout", timeoutSeconds}}) {
        // An empty option keeps the default value.
        if (f.Text.empty()) continue;
        const std::optional<double> value = ParseDecimalText(f.Text);
        if (!value)
            return run_.Fail(kExitUsage, std::string(f.Option) + ": \"" + PrintableText(f.Text) +
                                             "\" není číslo");
        f.Into = *value;
    }
    if (o_.Readings) setup.Stability.Readings = *o_.Readings;
    if (o_.ReadingInterval) setup.Stability.IntervalMs = *o_.ReadingInterval;
    if (!o_.StableTimeout.empty()) {
        // The negated test also rejects NaN, because every comparison with NaN is false.
        if (!(timeoutSeconds >= 0 && timeoutSeconds <= 600))
            return run_.Fail(kExitUsage, "ustálení: časový limit musí být 0-600 s");
        // Converts back with rounding to the nearest millisecond: 1.2345 s gives 1234.5 + 0.5,
        // truncated to 1235 ms.
        setup.Stability.TimeoutMs = static_cast<unsigned>(timeoutSeconds * 1000 + 0.5);
    }

    const CalibrationSettings& remembered = run_.Data.Calibration;
    // A given option wins over the remembered setting even when its text is empty.
    const auto pick = [](const std::optional<std::string>& option, const std::string& setting) {
        return option ? *option : setting;
    };
    ReferenceInstrument& reference = setup.Reference;
    reference.Maker = pick(o_.RefMaker, remembered.ReferenceMaker);
    reference.Model = pick(o_.RefModel, remembered.ReferenceModel);
    reference.SerialNumber = pick(o_.RefSerial, remembered.ReferenceSerialNumber);
    reference.CertificateNumber = pick(o_.RefCertificate, remembered.ReferenceCertificateNumber);
    reference.Uncertainty = pick(o_.RefUncertainty, remembered.ReferenceUncertainty);
    const std::string due = pick(o_.RefDue, remembered.ReferenceCertificateDue);
    // An empty due date means none is recorded; any other text must parse as a date.
    if (!due.empty()) {
        const std::optional<std::string> date = ParseDateText(due);
        if (!date)
            return run_.Fail(kExitUsage, "platnost kalibrace etalonu \"" + PrintableText(due) +
                                             "\" není datum (RRRR-MM-DD nebo D.M.RRRR)");
        reference.CertificateDue = *date;
    }
    setup.Technician = pick(o_.Technician, remembered.Technician);
    setup.Ambient = pick(o_.Ambient, remembered.Ambient);
    // Consistency problems are reported first; missing required fields are checked only after
    // that.
    if (const std::string problem = SetupProblem(setup); !problem.empty())
        return run_.Fail(kExitUsage, problem);
    if (const std::string missing = MissingRecordFields(setup); !missing.empty())
        return run_.Fail(kExitUsage, "chybí " + missing +
                                         " (volby --technician, --ref-... nebo soubor "
                                         "nastavení, oddíl Kalibrace)");
    return kExitOk;
}

// In file mode the prompt and the line read are echoed to the error stream, so a run shows the
// values it used. A failed getline, at end of file or end of input, gives nullopt.
std::optional<std::string> CalRecord::Answer(const std::string& prompt) {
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

bool CalRecord::AskYes(const std::string& question, bool byDefault) {
    const std::optional<std::string> answer =
        Answer(question + (byDefault ? " [A/n] " : " [a/N] "));
    // No answer or an empty one gives the default. Any text other than the listed yes words counts
    // as no, even when the default is yes.
    if (!answer || answer->empty()) return byDefault;
    const std::string& a = *answer;
    return a == "a" || a == "A" || a == "ano" || a == "y" || a == "yes";
}

// Maps a failed outcome to an exit code. Results without their own case use exchangeCode, which
// the caller chooses. Every message states that nothing was saved.
int CalRecord::StepFailed(const StepOutcome& outcome, int exchangeCode) {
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

int CalRecord::Run() {
    RecordSetup setup;
    if (const int code = Setup(setup); code != kExitOk) return code;
    // The values file is opened after the options are checked but before connecting, so a missing
    // file fails without touching the module.
    if (!o_.ValuesFile.empty()) {
        values_.open(o_.ValuesFile);
        if (!values_.is_open())
            return run_.Fail(kExitFile,
                             "soubor hodnot " + PrintableText(o_.ValuesFile) + " nelze otevřít");
    }
    if (const int code = run_.Connect(); code != kExitOk) return code;
    // The module is recorded with the serial number from --serial, which may be empty.
    setup.Module = RecordedModuleOf(run_.Data, o_.Serial);

    TerminalClock clock(run_);
    CalibrationSession session(run_.Link(), clock);
    // The separator is set before Begin, so all text the session produces uses it.
    session.SetDecimalSeparator(kSeparator);
    if (const ServiceResult begun = session.Begin(setup); !begun.Ok())
        return run_.FailService(begun, kWhat);

    const CalibrationRecord& record = session.Record();
    const unsigned places = RangeDecimals(setup.RangeCode);
    const std::string unit(RangeUnit(setup.RangeCode));
    std::ostream& out = run_.Output.Text();
    // In JSON mode, say prints nothing and only the final JSON object goes to the output.
    const bool text = !(run_.Output.Form() == Format::AsJson);
    if (text)
        out << "Protokol kalibrace AIN" << setup.Input << ", " << CalRangeName(setup.RangeCode)
            << ", modul " << PrintableText(record.Module.Identification) << " (adresa "
            << record.Module.Address << ")\n"
            << DecisionRuleText(record, kSeparator) << "\n"
            << std::flush;
    // The overdue warning goes to the error stream in both output forms and does not stop the
    // recording.
    if (record.ReferenceOverdue)
        run_.Err() << "zkctl: varování: platnost kalibrace etalonu skončila "
                   << CzechDateText(record.Reference.CertificateDue) << "\n"
                   << std::flush;

    const auto say = [&](const std::string& line) {
        if (text) out << line << "\n" << std::flush;
    };
    // Step is read again on each pass. Only a successful measurement or a skip moves the session
    // on, so a continue after a bad entry asks for the same step again.
    while (session.Step() != RecordStep::Done) {
        const RecordStep step = session.Step();
        // Skipping is offered only at the zero adjustment and only when the session allows it.
        // --skip-adjust skips without asking. In file mode without the flag no question is asked,
        // and the adjustment is performed.
        if (step == RecordStep::AdjustZero && session.CanSkipAdjustment()) {
            bool skip = o_.SkipAdjust;
            if (!skip && Interactive())
                skip = AskYes("Stav před seřízením vyhovuje. Vynechat seřízení?", false);
            if (skip) {
                const StepOutcome skipped = session.SkipAdjustment(
                    o_.SkipAdjust
                        ? "stav před seřízením vyhovuje; seřízení vynecháno (--skip-adjust)"
                        : "stav před seřízením vyhovuje; technik seřízení vynechal");
                if (skipped.Result != StepResult::Done) return StepFailed(skipped, kExitNoReply);
                say("Seřízení vynecháno: stav po seřízení je stav před seřízením.");
                continue;
            }
        }
        const std::string instruction = session.Instruction();
        const double nominal = session.NominalValue();
        // The suggested value is the nominal, formatted with the range's decimals and unit, for
        // example "10,000 V" if the range has three places.
        const std::string suggested = DecimalText(nominal, places, kSeparator) + " " + unit;
        std::string prompt;
        if (step == RecordStep::AdjustZero) {
            prompt = instruction + " Potvrď klávesou Enter: ";
        } else {
            prompt = instruction + " Přiložená hodnota [" + suggested + "]: ";
        }
        const std::optional<std::string> answer = Answer(prompt);
        // With no answer, a requested stop or the end of terminal input counts as stopped; in file
        // mode it means the values file ran out.
        if (!answer) {
            if (run_.Stopping() || Interactive())
                return run_.Fail(kExitStopped,
                                 std::string(kWhat) + ": zastaven; nic nebylo uloženo");
            return run_.Fail(kExitFile, "soubor hodnot " + PrintableText(o_.ValuesFile) +
                                            " skončil dříve, než byl protokol úplný; nic nebylo "
                                            "uloženo");
        }
        // An empty answer accepts the nominal value; at the zero adjustment the answer text is
        // ignored and only confirms.
        double value = nominal;
        if (step != RecordStep::AdjustZero && !answer->empty()) {
            const std::optional<double> typed = ParseDecimalText(*answer);
            if (!typed) {
                const StepOutcome bad{StepResult::BadValue,
                                      "Hodnota \"" + PrintableText(*answer) + "\" není číslo."};
                // In file mode an unparsable value ends the run; interactively it is reported and
                // the same step is asked again.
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
            default:
                return run_.Fail(kExitUsage, std::string(kWhat) + ": neočekávaný krok");
        }
        if (outcome.Result == StepResult::Done) {
            if (!outcome.Text.empty()) say("  " + outcome.Text);
            // The as-found verdict is printed once, when the session has moved past the as-found
            // step.
            if (step == RecordStep::AsFound && session.Step() != RecordStep::AsFound)
                say(std::string("Stav před seřízením: ") + PassText(session.AsFoundPasses()));
            continue;
        }
        // Unstable, bad-value and measurement errors can be retried, but only interactively and
        // with no stop requested; any other failure ends the run.
        const bool repeatable = outcome.Result == StepResult::Unstable ||
                                outcome.Result == StepResult::BadValue ||
                                outcome.Result == StepResult::MeasurementError;
        if (!Interactive() || !repeatable || run_.Stopping())
            return StepFailed(outcome, step == RecordStep::AdjustSpan ? kExitWrite : kExitNoReply);
        run_.Err() << outcome.Text << "\n";
        // An unstable reading asks whether to measure again, defaulting to yes; bad values and
        // measurement errors are retried without asking.
        if (outcome.Result == StepResult::Unstable && !AskYes("Změřit bod znovu?", true))
            return StepFailed(outcome, kExitNoReply);
    }

    std::string path, error;
    // The record is saved only after all steps are done; path receives the name of the saved file.
    if (!SaveRecordInFolder(CalRecordsRoot(o_, run_.Data), record, path, error))
        return run_.Fail(kExitFile, error);
    const bool pass = RecordPasses(record);
    if ((run_.Output.Form() == Format::AsJson)) {
        run_.PrintJson(Json{{"file", path},
                            {"pass", pass},
                            {"asFoundPass", PhasePasses(record.AsFound)},
                            {"adjusted", record.Adjustment.Performed},
                            {"referenceOverdue", record.ReferenceOverdue},
                            {"asFound", PointsJson(record.AsFound)},
                            {"asLeft", PointsJson(record.AsLeft)}});
    } else {
        out << "Stav po seřízení: " << PassText(PhasePasses(record.AsLeft)) << "\n"
            << "Výsledek: " << (pass ? "VYHOVUJE" : "NEVYHOVUJE") << "\n"
            << "Protokol uložen do " << PrintableText(path) << "\n";
    }
    // Flushing puts the result on screen before any failure message on the error stream.
    out.flush();
    // An out-of-tolerance result still leaves the saved record and only changes the exit code.
    if (!pass)
        return run_.Fail(kExitOutOfTolerance,
                         "vstup po kalibraci nevyhovuje toleranci; protokol je uložen");
    return kExitOk;
}

}  // namespace

// Each call builds a fresh CalRecord, so no values file or state carries over between runs.
int CalRecordCommand(Session& session) { return CalRecord(session).Run(); }

}  // namespace zk::cli
