#pragma once

#include <string>
#include <vector>

#include "service/ModuleScan.h"
#include "ui/WindowLogic.h"

namespace zk {

struct ModuleScanWindowState {
    std::string Caption = "Vyhledání modulů";
    std::string Label1Caption = "Rozhraní";
    std::string InterfaceText;  // the record's interface and its parameters
    std::string Label2Caption = "Od adresy";
    std::string Edit1Text = "0";
    std::string Label3Caption = "Do adresy";
    std::string Edit2Text = "255";
    std::string Label4Caption = "Komunikační rychlost";
    std::vector<std::string> ComboBox1Items;  // "všechny rychlosti", "600 Bd", ..., "115200 Bd"
    int ComboBox1Index = 0;                   // 0: every speed; p: BaudCode p - 1
    bool ComboBox1Enabled = true;             // only the COM port interfaces have a speed
    std::string DurationText;                 // how long the search takes at most
    std::vector<std::string> GridTitles;
    std::vector<std::vector<std::string>> GridRows;
    int GridRow = -1;  // the chosen row, -1 none
    int ProgressPosition = 0;
    int ProgressMax = 1;
    std::string TimeLeftText;
    std::string Button1Caption = "Hledat";
    bool Button1Enabled = true;
    std::string Button2Caption = "Zastavit";
    bool Button2Enabled = false;
    std::string Button3Caption = "Připojit";
    bool Button3Enabled = false;
    std::string Button4Caption = "Export CSV…";
    bool Button4Enabled = false;
    std::string Button5Caption = "Zavřít";
    bool Edit1Enabled = true;  // address fields and speed, while no search runs
    std::string ExportFile;    // the file the view had the technician name for "Export CSV…"
};

// "Vyhledání modulů": searches the interface the record holds for modules,
// shows them as they are found and connects to the one chosen, as the
// connection window's set-up does. The search only reads.
class ModuleScanWindowLogic : public WindowLogic, private ScanObserver {
public:
    ModuleScanWindowLogic(WindowHost& host, TData& data);

    const ModuleScanWindowState& State() const { return state_; }
    ModuleScanWindowState& Input() { return state_; }
    const std::vector<ScanRow>& Rows() const { return rows_; }

    void FormShow();
    // The address fields or the speed changed: the time the search takes.
    void RangeChange();
    // A row of the table was chosen (GridRow).
    void GridSelect();
    // "Hledat": the search, with event passes after every exchange.
    void Button1Click();
    // "Zastavit": the search ends after the exchange under way.
    void Button2Click();
    // "Připojit": the connection set-up to the chosen module.
    void Button3Click();
    // "Export CSV…": the table into ExportFile.
    void Button4Click();
    // "Zavřít": stops a search and closes.
    void Button5Click();
    // A search under way ends at once (the window is being closed).
    void Stop() { stopRequested_ = true; }

private:
    // The plan the fields ask for; empty with the reason shown when they are not valid.
    std::optional<ScanPlan> PlanOfFields(bool showProblems);
    void EnableButtons();
    void RowsChanged(const std::vector<ScanRow>& rows) override;
    void Progress(std::size_t done, std::size_t total, std::chrono::milliseconds left) override;
    bool KeepGoing() override;

    TData& data_;
    ModuleScanWindowState state_;
    std::vector<ScanRow> rows_;
    bool scanning_ = false;
    bool stopRequested_ = false;
};

// "Standardní COMx (Trelbus-2), COM1", "LAN konvertor ZK-9010, 127.0.0.1:5000", ...
std::string InterfaceDescription(const TData& data);

}  // namespace zk
