#pragma once

#include <string>
#include <vector>

#include "service/ModuleRestore.h"
#include "ui/WindowLogic.h"

namespace zk {

struct ConfigBackupWindowState {
    std::string Caption = "Záloha konfigurace";
    std::string Label1Caption = "Modul";
    std::string ModuleText;  // the connected module, or that there is none
    std::string CheckBox1Caption = "Adresu a rychlost převzít ze zálohy";
    bool CheckBox1Checked = false;
    std::string Button1Caption = "Zálohovat…";
    std::string Button2Caption = "Porovnat s modulem…";
    std::string Button3Caption = "Porovnat soubory…";
    std::string Button4Caption = "Obnovit…";
    std::string Button5Caption = "Zapsat změny";
    std::string Button6Caption = "Zastavit";
    std::string Button7Caption = "Zavřít";
    bool Button1Enabled = true;   // the four file buttons and the check box, while nothing runs
    bool Button5Enabled = false;  // a restore is prepared
    bool Button6Enabled = false;  // a transfer runs
    std::string Label2Caption = "Rozdíly";  // what the table compares
    std::vector<std::string> GridTitles;
    std::vector<std::vector<std::string>> GridRows;
    int ProgressPosition = 0;
    int ProgressMax = 1;
    // The files the view had the technician name for the button pressed next.
    std::string FileName1;
    std::string FileName2;
};

// "Záloha konfigurace": backs up the module (identity, settings cells and
// calibration blocks) into a file, compares the module or a second file
// with a file, and restores a backup in two steps: the changes and a backup of
// the module as it is first, then "Zapsat změny" writes the differing cells.
class ConfigBackupWindowLogic : public WindowLogic, private TransferObserver {
public:
    // The files the view asks the technician for before a file button's
    // handler runs.
    enum class FileQuestion { SaveBackup, OpenBackup, OpenSecondBackup };
    // How it asks: a file dialog with this title, opened at this folder or
    // proposed name, showing the files the filter names.
    struct FileQuestionText {
        bool Save = false;  // a name to save under, else a file to open
        std::string Title;
        std::string Start;
        std::string Filter;
    };

    ConfigBackupWindowLogic(WindowHost& host, TData& data);

    // A backup is proposed under the module's model and address and the time
    // of asking, in the home folder, where the files to open are looked for
    // first.
    FileQuestionText QuestionText(FileQuestion question) const;

    const ConfigBackupWindowState& State() const { return state_; }
    ConfigBackupWindowState& Input() { return state_; }

    void FormShow();
    // The check box changed: a prepared restore is dropped.
    void CheckBox1Click();
    // "Zálohovat…": the module into FileName1.
    void Button1Click();
    // "Porovnat s modulem…": the module against FileName1.
    void Button2Click();
    // "Porovnat soubory…": FileName1 against FileName2.
    void Button3Click();
    // "Obnovit…": FileName1 checked, the module read and kept, the changes shown.
    void Button4Click();
    // "Zapsat změny": the prepared restore written.
    void Button5Click();
    // "Zastavit": a transfer ends after the exchange under way.
    void Button6Click();
    // "Zavřít": stops a transfer and closes.
    void Button7Click();
    void Stop() { stopRequested_ = true; }

private:
    void Begin(std::size_t total);
    void End();
    void ShowDifferences(const std::vector<Difference>& differences, const std::string& caption,
                         const std::string& from, const std::string& to);
    void ShowFailure(const ServiceResult& result);
    CompareOptions Options() const;
    void Progress(std::size_t done, std::size_t total) override;
    bool KeepGoing() override;

    TData& data_;
    ConfigBackupWindowState state_;
    bool running_ = false;
    bool stopRequested_ = false;
    RestorePlan plan_;
    bool planReady_ = false;
};

}  // namespace zk
