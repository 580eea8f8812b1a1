/*
 * Runs a two-point calibration of one analog input in one range as a small state machine held in
 * calState_. StartCalibration switches the input to the range and checks the switch by reading it
 * back, then waits in a zero state. ConfirmStep measures the shorted input and keeps its offset,
 * then on the next press measures the typed reference, computes the gain constants and stores the
 * whole block in the module. Every failure and every abandon goes through VypisKalibraceUkoncena,
 * which logs the end and returns to Idle. A timer shows the live value between steps, and TickHold
 * stops that timer while a step exchanges with the module.
 */
#include "ui/CalibrationWindowLogic.h"

#include "config/CalibrationConstants.h"
#include "config/ConfigTransfer.h"
#include "config/RangeLists.h"
#include "protocol/CommandSet.h"
#include "protocol/ConfigMap.h"
#include "protocol/RangeCode.h"
#include "ui/AinValueText.h"

namespace zk {
namespace {

constexpr const char* kConfigWriteErrorText = "Chyba zápisu do konfigurační paměti modulu.";
constexpr const char* kStoringText = " Probíhá zápis kalibračních konstant.";

constexpr const char* kChooseText = "Vyber kalibrovaný vstup a rozsah, stiskni tlačítko Kalibrace.";
constexpr const char* kShortInputText = "Zkratuj vstup a stiskni tlačítko Potvrzení.";
constexpr const char* kApplyVoltageText =
    "Připoj na vstup napětí 80-100% rozsahu, zadej hodnotu napětí a stiskni tlačítko Potvrzení.";
constexpr const char* kApplyCurrentText =
    "Připoj na vstup proud 80-100% rozsahu, zadej hodnotu proudu a stiskni tlačítko Potvrzení.";
constexpr const char* kBadVoltageText =
    "Hodnota napětí musí být v 80-100% rozsahu. Pozor na desetinnou čárku resp. tečku (nastaveno v "
    "systému).";
constexpr const char* kBadCurrentText =
    "Hodnota proudu musí být v rozsahu 18-20mA. Pozor na desetinnou čárku resp. tečku (nastaveno v "
    "systému).";
constexpr const char* kCurrentOutsideText = "Hodnota proudu musí být v rozsahu 18-20mA.";
constexpr const char* kMeasurementErrorText =
    "Chyba naměřených hodnot. Zkontroluj připojení vstupu a proveď znovu kalibraci.";
constexpr const char* kCalibratedText = "Vstup zkalibrován.";
constexpr const char* kAbandonedText = "Kalibrace vstupu zrušena !";
constexpr const char* kSeparatorLine = "_____________________________________________________ ";
constexpr const char* kHeaderText = "Kalibrace vstupu AIN";
// The initial Edit2Text that FormCreate sets. It is parsed later with the host's decimal
// separator, the same as any typed value.
constexpr const char* kInitialEnteredText = "0,0";

// The current accepted at the span point, in mA.
constexpr double kMinSpanCurrent = 1.0;
// Only the current span is checked against these bounds, inclusive. For example, 19.5 passes and
// 0.5 or 26 is rejected. Voltage values are left to ComputeCalibration.
constexpr double kMaxSpanCurrent = 25.0;

// The range's name in the log's header: " (+/- 5V ss) ".
std::string RangeLabel(unsigned rangeCode) {
    const RangeFacts* range = RangeFactsOf(rangeCode);
    if (range == nullptr) return " (\?\?\?)   ";
    return " (" + std::string(range->Text) + ") ";
}

}  // namespace

// List position equals input number, and list position equals range code, because StartCalibration
// casts the chosen indexes directly. FormCreate then starts the live-value timer.
CalibrationWindowLogic::CalibrationWindowLogic(WindowHost& host, TData* data)
    : WindowLogic(host, data) {
    for (unsigned i = 0; i < kAnalogInputCount; ++i)
        state_.ComboBox2Items.push_back("AIN" + std::to_string(i));
    state_.ComboBox1Items = FullRangeList();
    FormCreate();
}

// Leaves calState_ Idle and starts the timer, so live values show from the moment the window
// opens.
void CalibrationWindowLogic::FormCreate() {
    state_.Edit2Text = kInitialEnteredText;
    state_.Edit3Text.clear();
    state_.Memo1Lines.clear();
    Append(kChooseText);
    calState_ = CalibrationState::Idle;
    host_.StartTimer(kLiveValueIntervalMs);
}

void CalibrationWindowLogic::Append(std::string line) {
    state_.Memo1Lines.push_back(std::move(line));
}

// An empty line, the outcome, the separator and the invitation to start
// again.
void CalibrationWindowLogic::AppendIdleLines(const char* outcome) {
    Append("");
    Append(outcome);
    Append("");
    Append(kSeparatorLine);
    Append("");
    Append(kChooseText);
}

// The live-value tick is held while a step runs: the settle pause lets the
// platform's events through, and a read between the step's own exchanges
// would put its status and value into the step's.
class CalibrationWindowLogic::TickHold {
public:
    // The constructor stops the timer and the destructor restarts it, so the tick resumes on every
    // path out of the handler, including early returns.
    explicit TickHold(WindowHost& host) : host_(host) { host_.StopTimer(); }
    ~TickHold() { host_.StartTimer(kLiveValueIntervalMs); }
    TickHold(const TickHold&) = delete;
    TickHold& operator=(const TickHold&) = delete;

private:
    WindowHost& host_;
};

void CalibrationWindowLogic::Button1Click() {
    HandleConnected([&](TData&) {
        // The hold lives inside the handler lambda, so the timer stays stopped across the range
        // write and its read-back.
        TickHold hold(host_);
        StartCalibration();
    });
}

void CalibrationWindowLogic::Button2Click() {
    HandleConnected([&](TData&) {
        TickHold hold(host_);
        ConfirmStep();
    });
}

void CalibrationWindowLogic::Button4Click() {
    // No TickHold here: abandoning only writes the log and exchanges nothing with the module.
    HandleConnected([&](TData&) { AbandonCalibration(); });
}

void CalibrationWindowLogic::Button3Click() {
    HandlerGuard guard(*this);
    RequestClose();
}

void CalibrationWindowLogic::Button5Click() {
    Handle([&](TData&) {
        // Only negative indexes are rejected here; the upper bounds of the input and range are not
        // checked before the opener is called.
        if (calState_ != CalibrationState::Idle || !openRecordWindow_) return;
        const int input = state_.ComboBox2Index;
        const int range = state_.ComboBox1Index;
        if (input < 0 || range < 0) return;
        // Its exchanges and this window's tick must not interleave.
        TickHold hold(host_);
        openRecordWindow_(static_cast<unsigned>(input), static_cast<unsigned>(range));
    });
}

void CalibrationWindowLogic::Timer1Timer() {
    // A tick the platform still delivers during a step waits for the next one.
    if (HandlerRunning()) return;
    HandleConnected([&](TData&) { ShowLiveValue(); });
}

void CalibrationWindowLogic::StartCalibration() {
    // Pressing the button during a calibration is ignored. The bounds check also rejects an index
    // of -1, which means nothing is selected.
    if (calState_ != CalibrationState::Idle) return;
    const int input = state_.ComboBox2Index;
    const int range = state_.ComboBox1Index;
    if (input < 0 || input >= static_cast<int>(kAnalogInputCount) || range < 0 ||
        range >= static_cast<int>(kRangeCodeCount))
        return;
    calInput_ = static_cast<std::uint8_t>(input);
    calRange_ = static_cast<std::uint8_t>(range);

    // The range stays switched afterwards, whatever the calibration's end.
    const std::uint16_t cell = AinRangeCell(calInput_);
    const ConfigByte written = WriteConfigByte(Link(), cell, calRange_);
    if (written.Status != 0) {
        ShowStatusLine(" " + written.Text);
        return;
    }
    // The write's own status is not taken as proof. The cell is read back and must equal the range
    // code, otherwise kConfigWriteErrorText is shown.
    const ConfigByte readBack = ReadConfigByte(Link(), cell);
    if (readBack.Status != 0) {
        ShowStatusLine(" " + readBack.Text);
        return;
    }
    if (readBack.Value != calRange_) {
        ShowStatusLine(std::string(" ") + kConfigWriteErrorText);
        return;
    }

    Append("");
    // For example, input 3 gives the separator, the header text, "3" and the range label all on
    // one log line.
    Append(kSeparatorLine + std::string(kHeaderText) + std::to_string(calInput_) +
           RangeLabel(calRange_));
    Append("");
    Append(kShortInputText);
    // Current ranges go to CurrentZero and all others go to VoltageZero. This choice decides later
    // which instruction text is shown and whether the span value is bounds-checked.
    calState_ =
        IsCurrentRange(calRange_) ? CalibrationState::CurrentZero : CalibrationState::VoltageZero;
    ShowStatusLine(" ");
}

void CalibrationWindowLogic::ConfirmStep() {
    // Idle falls to the default case, so pressing the button with no calibration running does
    // nothing.
    switch (calState_) {
        case CalibrationState::VoltageZero:
        case CalibrationState::CurrentZero:
            MeasureZero();
            return;
        case CalibrationState::VoltageSpan: {
            const std::optional<double> value =
                ParseEnteredValue(state_.Edit2Text, host_.DecimalSeparator());
            // A value that cannot be parsed ends the whole calibration, and the user has to start
            // again with Kalibrace.
            if (!value) {
                Append(kBadVoltageText);
                VypisKalibraceUkoncena();
                return;
            }
            enteredValue_ = referenceValue_ = *value;
            MeasureSpan();
            return;
        }
        case CalibrationState::CurrentSpan: {
            const std::optional<double> value =
                ParseEnteredValue(state_.Edit2Text, host_.DecimalSeparator());
            if (!value) {
                Append(kBadCurrentText);
                VypisKalibraceUkoncena();
                return;
            }
            // The test is written in negated form so that a NaN, which fails both comparisons, is
            // rejected as well.
            if (!(*value >= kMinSpanCurrent && *value <= kMaxSpanCurrent)) {
                Append(kCurrentOutsideText);
                VypisKalibraceUkoncena();
                return;
            }
            enteredValue_ = referenceValue_ = *value;
            MeasureSpan();
            return;
        }
        default:
            return;
    }
}

std::optional<double> CalibrationWindowLogic::ReadUncalibrated() {
    // Waits kSettleMs (400 ms) and then reads the register at regAinUncalibratedValue + calInput_.
    // On failure it reports to both the status line and the log, and abandons. Callers therefore
    // just return on an empty result.
    host_.Sleep(kSettleMs);
    const ModuleReply reply =
        Link().ReadRegister(static_cast<std::uint8_t>(regAinUncalibratedValue + calInput_));
    if (!reply.Ok()) {
        ShowStatusLine(" " + reply.Text);
        Append(reply.Text);
        VypisKalibraceUkoncena();
        return std::nullopt;
    }
    return ScaledValueOf(reply.Data);
}

void CalibrationWindowLogic::MeasureZero() {
    // The zero point's reference is 0, as the input is shorted.
    enteredValue_ = referenceValue_ = 0.0;
    const std::optional<double> reading = ReadUncalibrated();
    if (!reading) return;
    zeroReading_ = *reading;
    // An offset beyond the block's 16 bits: this is no shorted input.
    const std::optional<std::int16_t> offset = ComputeOffset(zeroReading_);
    if (!offset) {
        Append(kMeasurementErrorText);
        VypisKalibraceUkoncena();
        return;
    }
    block_.Offset = *offset;
    const bool current = calState_ == CalibrationState::CurrentZero;
    Append(current ? kApplyCurrentText : kApplyVoltageText);
    ShowStatusLine(" ");
    // Moves CurrentZero to CurrentSpan and VoltageZero to VoltageSpan. zeroReading_ and
    // block_.Offset are kept for the span step.
    calState_ = current ? CalibrationState::CurrentSpan : CalibrationState::VoltageSpan;
}

void CalibrationWindowLogic::MeasureSpan() {
    const std::optional<double> reading = ReadUncalibrated();
    if (!reading) return;
    spanReading_ = *reading;
    // Uses both readings and the typed reference. Only the three gain fields are copied into
    // block_; the offset from the zero step stays as it was.
    const std::optional<GainConstants> gain =
        ComputeCalibration(calRange_, zeroReading_, spanReading_, referenceValue_);
    if (!gain) {
        Append(kMeasurementErrorText);
        VypisKalibraceUkoncena();
        return;
    }
    block_.GainCode = gain->GainCode;
    block_.GainDivisor = gain->GainDivisor;
    block_.ExponentCode = gain->ExponentCode;

    ShowStatusLine(kStoringText);
    const CalibrationStoreResult stored =
        StoreCalibrationBlock(Link(), calInput_, calRange_, block_);
    switch (stored.Outcome) {
        case CalibrationStoreOutcome::ExchangeFailed:
            // Still at the span point: "Potvrzení" measures and stores again.
            ShowStatusLine(" " + stored.Text);
            return;
        case CalibrationStoreOutcome::ReadBackMismatch:
            // The log tells; the status panel keeps the store's text.
            Append(kConfigWriteErrorText);
            VypisKalibraceUkoncena();
            return;
        case CalibrationStoreOutcome::Stored:
            AppendIdleLines(kCalibratedText);
            ShowStatusLine(" ");
            // Back to Idle only after a successful store.
            calState_ = CalibrationState::Idle;
            return;
    }
}

void CalibrationWindowLogic::AbandonCalibration() {
    // In Idle nothing is logged, so repeated presses add no lines.
    if (calState_ != CalibrationState::Idle) VypisKalibraceUkoncena();
}

// The shared exit for abandons and failures. It does not clear block_ or the readings; the next
// calibration overwrites them step by step.
void CalibrationWindowLogic::VypisKalibraceUkoncena() {
    AppendIdleLines(kAbandonedText);
    calState_ = CalibrationState::Idle;
}

void CalibrationWindowLogic::ShowLiveValue() {
    // Reads the input chosen in the list, not calInput_. The value shown can therefore follow the
    // list while a calibration is paused between steps.
    const int input = state_.ComboBox2Index;
    if (input < 0 || input >= static_cast<int>(kAnalogInputCount)) return;
    // Reads the calibrated register regAinValue + input. The low seven bits of D5 go to
    // FormatAinNumber with the scaled value.
    const ModuleReply reply = Link().ReadRegister(static_cast<std::uint8_t>(regAinValue + input));
    if (!reply.Ok()) {
        state_.Edit3Text.clear();
        ShowStatusLine(" " + reply.Text);
        return;
    }
    state_.Edit3Text =
        FormatAinNumber(ScaledValueOf(reply.Data), reply.Data.D5 & 0x7Fu, host_.DecimalSeparator());
}

}  // namespace zk
