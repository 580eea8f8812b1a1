#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "service/CalibrationSession.h"
#include "ui/WindowLogic.h"

namespace zk {

struct CalibrationRecordWindowState {
    std::string Caption = "Protokol kalibrace";
    // What is calibrated and how it is judged.
    std::string GroupBox1Caption = "Kalibrace";
    std::string Label1Caption = "Kalibrovaný vstup";
    std::vector<std::string> ComboBox1Items;  // "AIN0" ... "AIN11"; position = input
    int ComboBox1Index = 0;
    std::string Label2Caption = "Kalibrovaný rozsah";
    std::vector<std::string> ComboBox2Items;  // the 14 ranges; position = RangeCode
    int ComboBox2Index = 0;
    std::string Label3Caption = "Výrobní číslo modulu";
    std::string Edit1Text;
    std::string Label4Caption = "Zkušební body [% rozsahu]";
    std::string Edit2Text;
    std::string Label5Caption = "Tolerance [% rozsahu]";
    std::string Edit3Text;
    std::string Label6Caption = "Ochranné pásmo [% rozsahu]";
    std::string Edit4Text;
    std::string Label7Caption = "Ustálení: počet čtení";
    std::string Edit5Text;
    std::string Label8Caption = "Ustálení: pásmo [% rozsahu]";
    std::string Edit6Text;
    std::string Label9Caption = "Ustálení: nejdéle [s]";
    std::string Edit7Text;
    // The reference, the technician, the conditions: remembered between runs.
    std::string GroupBox2Caption = "Etalon a technik";
    std::string Label10Caption = "Výrobce etalonu";
    std::string Edit8Text;
    std::string Label11Caption = "Typ";
    std::string Edit9Text;
    std::string Label12Caption = "Výrobní číslo";
    std::string Edit10Text;
    std::string Label13Caption = "Číslo kalibračního listu";
    std::string Edit11Text;
    std::string Label14Caption = "Platnost kalibrace do";
    std::string Edit12Text;
    std::string Label15Caption = "Nejistota";
    std::string Edit13Text;
    std::string Label16Text;  // the warning of a reference past its due date
    bool Label16Visible = false;
    std::string Label17Caption = "Technik";
    std::string Edit14Text;
    std::string Label18Caption = "Okolní podmínky";
    std::string Edit15Text;
    std::string Label19Caption = "Složka protokolů";
    std::string Edit16Text;
    bool SetupEnabled = true;  // the fields above, while no record runs
    // The record under way.
    std::string Label20Caption = "Přiložená hodnota";
    std::string Edit17Text;  // the value applied from the reference
    std::string Label21Caption = "Okamžitá hodnota";
    std::string Edit18Text;  // read-only: the input's calibrated value
    std::string Label22Caption = "Pokyn";
    std::vector<std::string> Memo1Lines;  // lines are only appended
    std::string Label23Caption = "Naměřené body";
    std::vector<std::string> Grid1Titles;
    std::vector<std::vector<std::string>> Grid1Rows;
    // The latest record first.
    std::string Label24Caption = "Historie: předchozí stav po seřízení a nynější před ním";
    std::vector<std::string> Grid2Titles;
    std::vector<std::vector<std::string>> Grid2Rows;
    std::string Button1Caption = "Začít";
    std::string Button2Caption = "Potvrzení";
    std::string Button3Caption = "Bez seřízení";
    std::string Button4Caption = "Zrušit";
    std::string Button5Caption = "Zavřít";
    bool Button1Enabled = true;   // no record runs
    bool Button2Enabled = false;  // a step waits for its confirmation
    bool Button3Enabled = false;  // the input passed as found: the adjustment may be left out
    bool Button4Enabled = false;  // a record runs
};

// "Protokol kalibrace": the record of a calibration of one input in one
// range. "Začít" reads the input's constants and switches it to the range;
// "Potvrzení" takes each as-found point with the reference applied, the
// adjustment (the two-point calibration: the shorted input, then a known
// value) and the as-left points; "Bez seřízení" leaves out the adjustment of
// an input that passed as found. The complete record is saved in the module's
// folder with its PDF certificate, and the history shows the drift since the
// previous record.
class CalibrationRecordWindowLogic : public WindowLogic {
public:
    // Draws the certificate of a saved record; false with the reason.
    using CertificateWriter =
        std::function<bool(const CalibrationRecord& record, const std::string& hash,
                           const std::string& path, std::string& error)>;

    static constexpr unsigned kLiveValueIntervalMs = 500;

    CalibrationRecordWindowLogic(WindowHost& host, TData& data);
    ~CalibrationRecordWindowLogic() override;

    const CalibrationRecordWindowState& State() const { return state_; }
    CalibrationRecordWindowState& Input() { return state_; }

    // Without one no certificate is drawn (the record is saved all the same).
    void SetCertificateWriter(CertificateWriter writer) { writeCertificate_ = std::move(writer); }
    // The input and range chosen when the window opens (from the calibration
    // window); before FormShow.
    void Preselect(unsigned input, unsigned rangeCode);

    void FormShow();
    // The input or range chosen: their defaults and history.
    void ComboBox1Change();
    void ComboBox2Change();
    // The module's serial number typed: its history.
    void Edit1Change();
    // The reference's due date typed: the warning.
    void Edit12Change();
    // "Začít"
    void Button1Click();
    // "Potvrzení"
    void Button2Click();
    // "Bez seřízení"
    void Button3Click();
    // "Zrušit": the record is dropped (a wait for a stable reading ends first).
    void Button4Click();
    // "Zavřít"
    void Button5Click();
    // Every 500 ms: the input's calibrated value.
    void Timer1Timer();
    // Before the window is destroyed: the reference and the technician into
    // the record of the program's settings.
    void FormClose();

    RecordStep Step() const { return session_ ? session_->Step() : RecordStep::Idle; }
    // The last record saved and its certificate (empty when none).
    const std::string& SavedRecord() const { return savedRecord_; }
    const std::string& SavedCertificate() const { return savedCertificate_; }

private:
    class Clock;

    void Append(std::string line);
    void RangeDefaults();
    void ShowDueWarning();
    void ShowHistory();
    void ShowPoints();
    void Remember();
    std::string RecordsRoot() const;
    RecordedModule Module() const;
    // The setup from the fields; empty with the status showing why not.
    std::optional<RecordSetup> SetupOfFields();
    void NextInstruction();
    void Finished();
    void EnableButtons();

    TData& data_;
    CalibrationRecordWindowState state_;
    std::unique_ptr<Clock> clock_;
    std::unique_ptr<CalibrationSession> session_;
    CertificateWriter writeCertificate_;
    bool stopRequested_ = false;
    bool measuring_ = false;
    bool shown_ = false;
    std::string savedRecord_;
    std::string savedCertificate_;
};

}  // namespace zk
