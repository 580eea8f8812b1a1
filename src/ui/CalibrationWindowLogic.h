#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/NumberText.h"  // ParseEnteredValue
#include "protocol/CalibrationLayout.h"
#include "ui/WindowLogic.h"

namespace zk {

// What the calibration window shows. The view renders it after every
// handler and writes the user's typing and list choices back into it.
struct CalibrationWindowState {
    std::string Caption = "Kalibrace vstupů";
    std::string Label1Caption = "Kalibrovaný vstup";
    std::vector<std::string> ComboBox2Items;  // "AIN0" ... "AIN11"; position = input
    int ComboBox2Index = 0;
    std::string Label5Caption = "Kalibrovaný rozsah";
    std::vector<std::string> ComboBox1Items;  // the 14 ranges; position = RangeCode
    int ComboBox1Index = 0;
    std::string Label2Caption = "Zadaná hodnota [V, mA]";
    std::string Edit2Text;  // the value typed for the span point
    std::string Label4Caption = "Okamžitá hodnota";
    std::string Edit3Text;  // read-only: live value of the input chosen in ComboBox2
    std::string Label3Caption = "Pokyn";
    std::vector<std::string> Memo1Lines;  // the instruction log; lines are only appended
    std::string Button1Caption = "Kalibrace";
    std::string Button2Caption = "Potvrzení";
    std::string Button4Caption = "Zrušit";
    std::string Button3Caption = "Cancel";
    std::string Button5Caption = "Protokol kalibrace…";
};

// CalState: where a calibration stands, by the step it waits for.
enum class CalibrationState : std::uint8_t {
    Idle = 0,
    VoltageZero = 1,  // the shorted input, voltage ranges
    VoltageSpan = 2,  // the applied reference, voltage ranges
    CurrentZero = 11,
    CurrentSpan = 12,
};

// The calibration window (TForm6): two-point calibration of one analog input
// in one range. "Kalibrace" switches the input to the range, "Potvrzení"
// measures the shorted input, then the applied reference, computes the
// input's constants and stores them in the module; "Zrušit" abandons. Status
// panel 0 is StatusBar1's panel.
class CalibrationWindowLogic : public WindowLogic {
public:
    static constexpr unsigned kLiveValueIntervalMs = 500;
    // The input settles this long before each uncalibrated reading.
    static constexpr unsigned kSettleMs = 400;

    CalibrationWindowLogic(WindowHost& host, TData* data);

    const CalibrationWindowState& State() const { return state_; }
    CalibrationWindowState& Input() { return state_; }

    // "Kalibrace": StartCalibration.
    void Button1Click();
    // "Potvrzení": ConfirmStep.
    void Button2Click();
    // "Zrušit": AbandonCalibration.
    void Button4Click();
    // "Cancel": closes the window; a calibration in progress ends with it.
    void Button3Click();
    // Every 500 ms: ShowLiveValue.
    void Timer1Timer();
    // "Protokol kalibrace…": while no calibration runs, the record window for
    // the input and range chosen.
    void Button5Click();
    void SetRecordWindowOpener(std::function<void(unsigned input, unsigned rangeCode)> opener) {
        openRecordWindow_ = std::move(opener);
    }

    CalibrationState CalState() const { return calState_; }
    std::uint8_t CalInput() const { return calInput_; }
    std::uint8_t CalRange() const { return calRange_; }
    const CalibrationBlock& Block() const { return block_; }

private:
    class TickHold;

    void FormCreate();
    void StartCalibration();
    void ConfirmStep();
    void AbandonCalibration();
    void VypisKalibraceUkoncena();
    void ShowLiveValue();

    void MeasureZero();
    void MeasureSpan();
    // Waits for the input to settle, then its reading without the stored
    // constants. Empty after a failed exchange, which has been reported.
    std::optional<double> ReadUncalibrated();
    void Append(std::string line);
    void AppendIdleLines(const char* outcome);

    CalibrationWindowState state_;
    CalibrationState calState_ = CalibrationState::Idle;
    std::uint8_t calInput_ = 0;
    std::uint8_t calRange_ = 0;
    double enteredValue_ = 0.0;
    double referenceValue_ = 0.0;
    double zeroReading_ = 0.0;
    double spanReading_ = 0.0;
    CalibrationBlock block_;
    std::function<void(unsigned, unsigned)> openRecordWindow_;
};

}  // namespace zk
