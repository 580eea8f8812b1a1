/*
 * Runs the calibration-record window. The fields become a RecordSetup, the buttons step a
 * CalibrationSession, and each outcome goes to the memo, the points grid and the status line. The
 * session pointer is the shared state: Step() is derived from it, and while it exists the input,
 * range and serial-number handlers do nothing. Measuring happens inside Button2Click with the
 * timer stopped. Between readings the Clock runs pending events, so Button4Click or Button5Click
 * can set stopRequested_ and end the wait. A finished record is saved under the records root,
 * optionally with a PDF, and the history is then reloaded.
 */
#include "ui/CalibrationRecordWindowLogic.h"

#include <chrono>
#include <cmath>

#include "config/RangeLists.h"
#include "core/NumberText.h"
#include "core/PrintableText.h"
#include "protocol/CommandSet.h"
#include "protocol/RangeCode.h"
#include "service/CalibrationDecision.h"
#include "service/CalibrationHistory.h"
#include "service/CalibrationRecordFile.h"
#include "ui/AinValueText.h"

namespace zk {
namespace {

constexpr const char* kSeparatorLine = "_____________________________________________________ ";
constexpr const char* kConfirmText = " Stiskni tlačítko Potvrzení.";
constexpr const char* kAbandonedText = "Protokol kalibrace zrušen; nic nebylo uloženo.";
constexpr const char* kSkipReason = "stav před seřízením vyhovuje; technik seřízení vynechal";
// The default time limit for a stable reading, in seconds. It is shown in Edit7, and SetupOfFields
// converts it to milliseconds.
constexpr unsigned kDefaultTimeoutSeconds = 10;

// Formats with four decimals, then trims trailing zeros and a dangling separator. With separator
// ".", 2.5000 becomes 2.5 and 0.0000 becomes 0.
std::string NumberField(double value, std::string_view separator) {
    std::string text = DecimalText(value, 4, separator);
    while (text.size() > 1 && text.back() == '0') text.pop_back();
    if (text.size() >= separator.size() && text.substr(text.size() - separator.size()) == separator)
        text.erase(text.size() - separator.size());
    return text;
}

}  // namespace

// The wait for a stable reading on the window's clock: the pause keeps the
// window painted, the pass over events between readings lets "Zrušit" in.
class CalibrationRecordWindowLogic::Clock : public WaitClock {
public:
    // Holds a reference to the window's stop flag, so the next KeepGoing sees a change made by
    // Button4Click or Button5Click.
    Clock(WindowHost& host, const bool& stop) : host_(host), stop_(stop) {}
    // Uses the steady clock, so changes to the wall clock cannot stretch or cut short the wait's
    // time limit.
    std::uint64_t NowMs() override {
        return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                              std::chrono::steady_clock::now().time_since_epoch())
                                              .count());
    }
    void SleepMs(unsigned milliseconds) override { host_.Sleep(milliseconds); }
    // Lets queued window events run before answering. This is how a click on Zrušit during a
    // measurement reaches stop_.
    bool KeepGoing() override {
        host_.ProcessPendingEvents();
        return !stop_;
    }

private:
    WindowHost& host_;
    const bool& stop_;
};

// Fills the inputs AIN0-AIN11, the full range list, a zero guard band, the default readings count
// and the time limit. The live-value timer starts at once, so Timer1Timer can fire before
// FormShow.
CalibrationRecordWindowLogic::CalibrationRecordWindowLogic(WindowHost& host, TData& data)
    : WindowLogic(host, data), data_(data), clock_(std::make_unique<Clock>(host, stopRequested_)) {
    for (unsigned i = 0; i < kAnalogInputCount; ++i)
        state_.ComboBox1Items.push_back("AIN" + std::to_string(i));
    state_.ComboBox2Items = FullRangeList();
    state_.Edit4Text = "0";
    state_.Edit5Text = std::to_string(StabilityCriterion{}.Readings);
    state_.Edit7Text = std::to_string(kDefaultTimeoutSeconds);
    host_.StartTimer(kLiveValueIntervalMs);
}

CalibrationRecordWindowLogic::~CalibrationRecordWindowLogic() = default;

// Values out of range are ignored, and the index stays as it was (0 by default).
void CalibrationRecordWindowLogic::Preselect(unsigned input, unsigned rangeCode) {
    if (input < kAnalogInputCount) state_.ComboBox1Index = static_cast<int>(input);
    if (rangeCode < kRangeCodeCount) state_.ComboBox2Index = static_cast<int>(rangeCode);
}

void CalibrationRecordWindowLogic::Append(std::string line) {
    state_.Memo1Lines.push_back(std::move(line));
}

// Loads the remembered reference, technician and conditions, using the default root when the
// folder is empty. It then fills the point percents, the range defaults, the due warning and the
// history before setting the buttons.
void CalibrationRecordWindowLogic::FormShow() {
    HandlerGuard guard(*this);
    shown_ = true;
    const CalibrationSettings& c = data_.Calibration;
    state_.Edit8Text = c.ReferenceMaker;
    state_.Edit9Text = c.ReferenceModel;
    state_.Edit10Text = c.ReferenceSerialNumber;
    state_.Edit11Text = c.ReferenceCertificateNumber;
    state_.Edit12Text = c.ReferenceCertificateDue;
    state_.Edit13Text = c.ReferenceUncertainty;
    state_.Edit14Text = c.Technician;
    state_.Edit15Text = c.Ambient;
    state_.Edit16Text = c.RecordsFolder.empty() ? DefaultRecordRoot() : c.RecordsFolder;
    state_.Edit2Text = PointPercentsText(DefaultPointPercents(), host_.DecimalSeparator());
    ShowStatusLine(" ");
    RangeDefaults();
    ShowDueWarning();
    ShowHistory();
    Append("Vyplň etalon a technika, vyber vstup a rozsah, stiskni tlačítko Začít.");
    EnableButtons();
}

// A negative index counts as range 0. Tolerance and stability band are reset to the range's
// defaults, replacing whatever was typed.
void CalibrationRecordWindowLogic::RangeDefaults() {
    const unsigned range = static_cast<unsigned>(std::max(0, state_.ComboBox2Index));
    const std::string separator = host_.DecimalSeparator();
    state_.Edit3Text = NumberField(DefaultTolerancePercent(range), separator);
    state_.Edit6Text = NumberField(DefaultStabilityBandPercent(range), separator);
    ShowPoints();
}

void CalibrationRecordWindowLogic::ComboBox1Change() {
    HandlerGuard guard(*this);
    // During a session the input is fixed in the record, so the history is left as it is.
    if (session_) return;
    ShowHistory();
}

void CalibrationRecordWindowLogic::ComboBox2Change() {
    HandlerGuard guard(*this);
    if (session_) return;
    RangeDefaults();
    ShowHistory();
}

void CalibrationRecordWindowLogic::Edit1Change() {
    HandlerGuard guard(*this);
    if (session_) return;
    ShowHistory();
}

// There is no session check, so the warning follows the field even while a record runs.
void CalibrationRecordWindowLogic::Edit12Change() {
    HandlerGuard guard(*this);
    ShowDueWarning();
}

// Today is the first ten characters of the current UTC time text. A blank field, an unparsable
// date and an overdue date each get their own message. Only a valid date that is not overdue hides
// the label.
void CalibrationRecordWindowLogic::ShowDueWarning() {
    ReferenceInstrument reference;
    const std::optional<std::string> due = ParseDateText(state_.Edit12Text);
    reference.CertificateDue = due.value_or("");
    const std::string today = UtcTimeText(std::time(nullptr)).substr(0, 10);
    state_.Label16Visible = true;
    if (state_.Edit12Text.find_first_not_of(' ') == std::string::npos) {
        state_.Label16Text = "Zadej platnost kalibrace etalonu.";
    } else if (!due) {
        state_.Label16Text = "Platnost kalibrace etalonu není datum (D.M.RRRR).";
    } else if (ReferenceOverdueOn(reference, today)) {
        state_.Label16Text =
            "Pozor: platnost kalibrace etalonu skončila " + CzechDateText(*due) + "!";
    } else {
        state_.Label16Text.clear();
        state_.Label16Visible = false;
    }
}

// A blank or all-space folder field falls back to the default root.
std::string CalibrationRecordWindowLogic::RecordsRoot() const {
    return state_.Edit16Text.find_first_not_of(' ') == std::string::npos ? DefaultRecordRoot()
                                                                         : state_.Edit16Text;
}

RecordedModule CalibrationRecordWindowLogic::Module() const {
    return RecordedModuleOf(data_, state_.Edit1Text);
}

// A negative index counts as 0. The titles are always set; the rows stay empty when neither the
// module name nor the serial number is known.
void CalibrationRecordWindowLogic::ShowHistory() {
    const unsigned range = static_cast<unsigned>(std::max(0, state_.ComboBox2Index));
    const unsigned input = static_cast<unsigned>(std::max(0, state_.ComboBox1Index));
    state_.Grid2Titles = DriftColumnTitles(range);
    state_.Grid2Rows.clear();
    if (data_.ModuleName.empty() && state_.Edit1Text.empty()) return;
    const ModuleHistory history = LoadModuleHistory(ModuleRecordFolder(RecordsRoot(), Module()));
    // The latest record first, its points in order.
    const std::vector<DriftRow> rows = DriftTable(history, input, range);
    // Consecutive rows with the same Path form one record. Groups are emitted last to first, each
    // in its own order; for example, paths A, A, B give B, A, A.
    for (std::size_t end = rows.size(); end > 0;) {
        std::size_t begin = end - 1;
        while (begin > 0 && rows[begin - 1].Path == rows[end - 1].Path) --begin;
        for (std::size_t i = begin; i < end; ++i)
            state_.Grid2Rows.push_back(DriftRowTexts(rows[i], range, host_.DecimalSeparator()));
        end = begin;
    }
    // Only the first listed problem reaches the status line.
    if (!history.Problems.empty())
        ShowStatusLine(" Vynechán změněný nebo poškozený protokol: " + history.Problems.front());
}

void CalibrationRecordWindowLogic::ShowPoints() {
    // During a session the record's range gives the unit, so changing ComboBox2 afterwards does
    // not change the headings.
    const unsigned range = session_ ? session_->Record().RangeCode
                                    : static_cast<unsigned>(std::max(0, state_.ComboBox2Index));
    const std::string unit = " [" + std::string(RangeUnit(range)) + "]";
    state_.Grid1Titles = {
        "Stav",       "Bod [%]", "Přiložená" + unit, "Průměr" + unit,     "Min" + unit,
        "Max" + unit, "n",       "Chyba" + unit,     "Chyba [% rozsahu]", "Výsledek"};
    state_.Grid1Rows.clear();
    if (!session_) return;
    const CalibrationRecord& record = session_->Record();
    // Mean and error get one decimal more than the range's own places; the error percent always
    // has three.
    const unsigned places = RangeDecimals(range);
    const std::string separator = host_.DecimalSeparator();
    const auto add = [&](const std::vector<PointReading>& points, const char* phase) {
        for (const PointReading& p : points)
            state_.Grid1Rows.push_back(
                {phase, PointPercentsText({p.Percent}, separator),
                 DecimalText(p.Applied, places, separator),
                 DecimalText(p.Mean, places + 1, separator), DecimalText(p.Min, places, separator),
                 DecimalText(p.Max, places, separator), std::to_string(p.Count),
                 DecimalText(p.Error, places + 1, separator),
                 DecimalText(p.ErrorPercent, 3, separator), PassText(p.Pass)});
    };
    add(record.AsFound, "před seřízením");
    // As-left rows appear only once the session has reached AsLeft or Done.
    if (session_->Step() == RecordStep::AsLeft || session_->Step() == RecordStep::Done)
        add(record.AsLeft, "po seřízení");
}

// Copies the setup fields into the program's calibration settings. A folder equal to the default
// root is stored as empty.
void CalibrationRecordWindowLogic::Remember() {
    CalibrationSettings c = data_.Calibration;
    c.ReferenceMaker = state_.Edit8Text;
    c.ReferenceModel = state_.Edit9Text;
    c.ReferenceSerialNumber = state_.Edit10Text;
    c.ReferenceCertificateNumber = state_.Edit11Text;
    c.ReferenceCertificateDue = state_.Edit12Text;
    c.ReferenceUncertainty = state_.Edit13Text;
    c.Technician = state_.Edit14Text;
    c.Ambient = state_.Edit15Text;
    c.RecordsFolder = state_.Edit16Text == DefaultRecordRoot() ? "" : state_.Edit16Text;
    // A window opened and closed with nothing typed adds nothing to the file.
    if (c == data_.Calibration) return;
    // Remembered is set only when at least one field differs from the stored settings.
    c.Remembered = true;
    data_.Calibration = c;
}

// Each check stops at the first bad field and shows the reason on the status line. The time limit
// is typed in seconds (0-600) and stored in milliseconds, so 2.5 gives 2500.
std::optional<RecordSetup> CalibrationRecordWindowLogic::SetupOfFields() {
    const auto refuse = [this](const std::string& why) -> std::optional<RecordSetup> {
        ShowStatusLine(" " + why);
        return std::nullopt;
    };
    const int input = state_.ComboBox1Index, range = state_.ComboBox2Index;
    if (input < 0 || input >= int(kAnalogInputCount) || range < 0 || range >= int(kRangeCodeCount))
        return refuse("Vyber vstup a rozsah.");
    RecordSetup setup =
        DefaultRecordSetup(static_cast<unsigned>(input), static_cast<unsigned>(range));
    const auto points = ParsePointPercents(state_.Edit2Text);
    if (!points) return refuse("Zkušební body musí být čísla 0-100 oddělená středníkem.");
    setup.PointPercents = *points;
    const auto tolerance = ParseDecimalText(state_.Edit3Text);
    const auto guard = ParseDecimalText(state_.Edit4Text);
    if (!tolerance || !guard)
        return refuse("Tolerance a ochranné pásmo musí být čísla (% rozsahu).");
    setup.TolerancePercent = *tolerance;
    setup.GuardBandPercent = *guard;
    const auto readings = ParseInteger(state_.Edit5Text);
    const auto band = ParseDecimalText(state_.Edit6Text);
    const auto timeout = ParseDecimalText(state_.Edit7Text);
    if (!readings || *readings < 1 || !band || !timeout || *timeout < 0 || *timeout > 600)
        return refuse("Ustálení: počet čtení, pásmo a časový limit (0-600 s) musí být čísla.");
    setup.Stability.Readings = static_cast<unsigned>(*readings);
    setup.Stability.BandPercent = *band;
    setup.Stability.TimeoutMs = static_cast<unsigned>(std::lround(*timeout * 1000));
    // The due date stays empty here. It is filled below only when the field is not blank, and a
    // field that does not parse refuses the setup.
    setup.Reference = {state_.Edit8Text, state_.Edit9Text, state_.Edit10Text, state_.Edit11Text, {},
                       state_.Edit13Text};
    if (state_.Edit12Text.find_first_not_of(' ') != std::string::npos) {
        const std::optional<std::string> due = ParseDateText(state_.Edit12Text);
        if (!due) return refuse("Platnost kalibrace etalonu není datum (D.M.RRRR).");
        setup.Reference.CertificateDue = *due;
    }
    setup.Technician = state_.Edit14Text;
    setup.Ambient = state_.Edit15Text;
    setup.Module = Module();
    // The setup-level checks run only after every field has parsed, so their messages never hide a
    // field error.
    if (const std::string problem = SetupProblem(setup); !problem.empty())
        return refuse(problem + ".");
    if (const std::string missing = MissingRecordFields(setup); !missing.empty())
        return refuse("Chybí " + missing + ".");
    return setup;
}

// A record runs while the step is neither Idle nor Done. During that time the setup and Začít are
// locked, Potvrzení and Zrušit are enabled, and Bez seřízení also needs CanSkipAdjustment. Running
// implies session_ exists, because Step() is Idle without one.
void CalibrationRecordWindowLogic::EnableButtons() {
    const RecordStep step = Step();
    const bool running = step != RecordStep::Idle && step != RecordStep::Done;
    state_.SetupEnabled = !running;
    state_.Button1Enabled = !running;
    state_.Button2Enabled = running;
    state_.Button3Enabled = running && session_->CanSkipAdjustment();
    state_.Button4Enabled = running;
}

void CalibrationRecordWindowLogic::NextInstruction() {
    const RecordStep step = session_->Step();
    if (step == RecordStep::Done) return;
    std::string line = session_->Instruction();
    if (step == RecordStep::AsFound || step == RecordStep::AsLeft)
        line += " Zadej přiloženou hodnotu a stiskni tlačítko Potvrzení.";
    else if (step == RecordStep::AdjustSpan)
        line += " Zadej jeho hodnotu a stiskni tlačítko Potvrzení.";
    else
        line += kConfirmText;
    Append(line);
    const unsigned places = RangeDecimals(session_->Record().RangeCode);
    // AdjustZero gets an empty field, because Button2Click uses the nominal value for it. Other
    // steps are prefilled with the nominal value in the range's decimals.
    state_.Edit17Text =
        step == RecordStep::AdjustZero
            ? ""
            : DecimalText(session_->NominalValue(), places, host_.DecimalSeparator());
}

// Ignored while a record runs. The fields are remembered before validation, so typed values are
// kept even when the setup is refused.
void CalibrationRecordWindowLogic::Button1Click() {
    HandlerGuard guard(*this);
    if (!ConnectionOrMessage(data_)) return;
    if (Step() != RecordStep::Idle && Step() != RecordStep::Done) return;
    Remember();
    const std::optional<RecordSetup> setup = SetupOfFields();
    if (!setup) return;
    // A new session replaces a finished one. If Begin fails it is dropped again, so Step() returns
    // to Idle.
    session_ = std::make_unique<CalibrationSession>(Link(), *clock_);
    session_->SetDecimalSeparator(host_.DecimalSeparator());
    stopRequested_ = false;
    savedRecord_.clear();
    savedCertificate_.clear();
    const ServiceResult begun = session_->Begin(*setup);
    if (!begun.Ok()) {
        session_.reset();
        ShowStatusLine(" " + begun.Text);
        return;
    }
    const CalibrationRecord& record = session_->Record();
    Append("");
    Append(kSeparatorLine + std::string("Protokol kalibrace AIN") + std::to_string(record.Input) +
           " (" + RangeText(record.RangeCode) + ")");
    Append(DecisionRuleText(record, host_.DecimalSeparator()));
    if (record.ReferenceOverdue)
        Append("Pozor: platnost kalibrace etalonu skončila " +
               CzechDateText(record.Reference.CertificateDue) + "; protokol to uvede.");
    Append("");
    NextInstruction();
    ShowPoints();
    EnableButtons();
    ShowStatusLine(" ");
}

// The applied value is parsed for every step except AdjustZero, which uses the nominal value. The
// timer stops for the measurement and restarts afterwards.
void CalibrationRecordWindowLogic::Button2Click() {
    HandlerGuard guard(*this);
    if (!session_ || measuring_ || !ConnectionOrMessage(data_)) return;
    const RecordStep step = session_->Step();
    if (step == RecordStep::Idle || step == RecordStep::Done) return;
    double value = session_->NominalValue();
    if (step != RecordStep::AdjustZero) {
        const std::optional<double> typed = ParseDecimalText(state_.Edit17Text);
        if (!typed) {
            ShowStatusLine(" Přiložená hodnota musí být číslo.");
            return;
        }
        value = *typed;
    }
    host_.StopTimer();
    measuring_ = true;
    stopRequested_ = false;
    ShowStatusLine(step == RecordStep::AsFound || step == RecordStep::AsLeft
                       ? " Čekám na ustálenou hodnotu."
                       : " Probíhá měření.");
    StepOutcome outcome;
    switch (step) {
        case RecordStep::AsFound:
        case RecordStep::AsLeft:
            outcome = session_->MeasurePoint(value);
            break;
        case RecordStep::AdjustZero:
            outcome = session_->MeasureZero();
            break;
        // This branch covers the span step, which also writes the calibration constants.
        default:
            ShowStatusLine(" Probíhá zápis kalibračních konstant.");
            outcome = session_->MeasureSpan(value);
            break;
    }
    measuring_ = false;
    host_.StartTimer(kLiveValueIntervalMs);
    // A stop request during the wait drops the whole record, even when the step itself succeeded.
    if (stopRequested_ || outcome.Result == StepResult::Stopped) {
        // "Zrušit" during the wait.
        session_->Abandon();
        session_.reset();
        Append(kAbandonedText);
        ShowPoints();
        EnableButtons();
        ShowStatusLine(" ");
        return;
    }
    // On an exchange failure the session is kept and no new instruction is given.
    if (outcome.Result == StepResult::ExchangeFailed) {
        ShowStatusLine(" " + outcome.Text);
        Append(outcome.Text);
        EnableButtons();
        return;
    }
    if (!outcome.Text.empty())
        Append(outcome.Result == StepResult::Done &&
                       (step == RecordStep::AsFound || step == RecordStep::AsLeft)
                   ? "  " + outcome.Text
                   : outcome.Text);
    ShowStatusLine(" ");
    // This is reported once, when an as-found confirmation moves the session beyond AsFound.
    if (outcome.Result == StepResult::Done && step == RecordStep::AsFound &&
        session_->Step() != RecordStep::AsFound) {
        const bool pass = session_->AsFoundPasses();
        Append(std::string("Stav před seřízením: ") + PassText(pass) + ".");
        if (pass) Append("Seřízení lze vynechat tlačítkem Bez seřízení.");
    }
    ShowPoints();
    if (session_->Step() == RecordStep::Done) {
        Finished();
    } else if (outcome.Result != StepResult::Unstable && outcome.Result != StepResult::BadValue) {
        NextInstruction();
    }
    EnableButtons();
}

// Allowed only between measurements and when the session permits skipping. Any result other than
// Done keeps the session and shows the reason.
void CalibrationRecordWindowLogic::Button3Click() {
    HandlerGuard guard(*this);
    if (!session_ || measuring_ || !session_->CanSkipAdjustment() || !ConnectionOrMessage(data_))
        return;
    const StepOutcome outcome = session_->SkipAdjustment(kSkipReason);
    if (outcome.Result != StepResult::Done) {
        ShowStatusLine(" " + outcome.Text);
        return;
    }
    Append("Seřízení vynecháno: stav po seřízení je stav před seřízením.");
    ShowPoints();
    Finished();
    EnableButtons();
}

// Runs only with the session at Done. If saving fails, it stops there: no certificate and no
// history refresh. The PDF goes next to the record with a .pdf extension, and if it fails the
// saved record still stands.
void CalibrationRecordWindowLogic::Finished() {
    const CalibrationRecord& record = session_->Record();
    const bool pass = RecordPasses(record);
    Append(std::string("Stav po seřízení: ") + PassText(PhasePasses(record.AsLeft)) + ".");
    Append(std::string("Výsledek: ") + (pass ? "VYHOVUJE" : "NEVYHOVUJE"));
    std::string path, error;
    if (!SaveRecordInFolder(RecordsRoot(), record, path, error)) {
        Append(error);
        ShowStatusLine(" " + error);
        return;
    }
    savedRecord_ = path;
    Append("Protokol uložen do " + PrintableText(path) + ".");
    if (writeCertificate_) {
        const std::string pdf = SiblingPath(path, ".pdf");
        if (writeCertificate_(record, RecordHash(record), pdf, error)) {
            savedCertificate_ = pdf;
            Append("Kalibrační list PDF uložen do " + PrintableText(pdf) + ".");
        } else {
            Append(error);
        }
    }
    Append("");
    Append(kSeparatorLine);
    ShowHistory();
    ShowStatusLine(" ");
}

void CalibrationRecordWindowLogic::Button4Click() {
    HandlerGuard guard(*this);
    if (!session_) return;
    // While measuring, only the flag is set, and Button2Click drops the record once the wait
    // returns. Otherwise the session is abandoned at once.
    if (measuring_) {
        // The wait ends at its next reading; the confirmation drops the record.
        stopRequested_ = true;
        return;
    }
    const RecordStep step = session_->Step();
    if (step == RecordStep::Idle || step == RecordStep::Done) return;
    session_->Abandon();
    session_.reset();
    Append(kAbandonedText);
    if (step == RecordStep::AsLeft)
        Append("Kalibrační konstanty uložené při seřízení zůstávají v modulu.");
    ShowPoints();
    EnableButtons();
}

// Also sets the stop flag, so a running wait ends at its next reading.
void CalibrationRecordWindowLogic::Button5Click() {
    HandlerGuard guard(*this);
    stopRequested_ = true;
    RequestClose();
}

void CalibrationRecordWindowLogic::FormClose() {
    // Before FormShow the fields hold nothing of the record's.
    if (shown_) Remember();
}

// Skips the tick while any handler runs, including a measurement whose event pass lets the timer
// in. It reads the session's input, or else the chosen one.
void CalibrationRecordWindowLogic::Timer1Timer() {
    if (HandlerRunning()) return;
    HandlerGuard guard(*this);
    if (!ConnectionOrMessage(data_)) return;
    const unsigned input = session_ ? session_->Record().Input
                                    : static_cast<unsigned>(std::max(0, state_.ComboBox1Index));
    const ModuleReply reply = Link().ReadRegister(static_cast<std::uint8_t>(regAinValue + input));
    if (!reply.Ok()) {
        state_.Edit18Text.clear();
        ShowStatusLine(" " + reply.Text);
        return;
    }
    // The low seven bits of D5 give the number of decimals.
    const unsigned decimals = reply.Data.D5 & 0x7Fu;
    // Once the input is in the record's range its unit is known.
    state_.Edit18Text =
        session_ ? FormatAinValue(ScaledValueOf(reply.Data), decimals,
                                  RangeUnit(session_->Record().RangeCode), host_.DecimalSeparator())
                 : FormatAinNumber(ScaledValueOf(reply.Data), decimals, host_.DecimalSeparator());
}

}  // namespace zk
