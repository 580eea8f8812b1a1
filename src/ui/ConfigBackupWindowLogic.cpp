/*
 * Backs up, compares and restores a module's configuration. Each module transfer is passed this
 * object as its TransferObserver. Begin disables the file buttons and sets up the progress bar,
 * Progress moves the bar, KeepGoing pumps events and reports the stop flag set by Button6 or
 * Button7, and End re-enables the buttons. Restoring takes two presses: Button4 reads the module,
 * saves an undo backup and keeps plan_ with planReady_ set, then Button5 writes plan_. Begin, the
 * check box and a file-to-file comparison all drop the prepared plan. running_ blocks the other
 * buttons while event pumping lets clicks arrive during a transfer.
 */
#include "ui/ConfigBackupWindowLogic.h"

#include <filesystem>

#include "comm/ModuleIdentity.h"
#include "core/PrintableText.h"
#include "platform/HomeFolder.h"
#include "service/BackupFile.h"

namespace zk {
namespace {

std::string FolderOf(const std::string& path) {
    // A bare file name has no parent folder, so "x.json" gives ".".
    const std::string folder = std::filesystem::path(path).parent_path().string();
    return folder.empty() ? "." : folder;
}

// As shown: a file name may hold anything but '/' and NUL.
std::string FileNameOf(const std::string& path) {
    return PrintableText(std::filesystem::path(path).filename().string());
}

constexpr const char* kBackupFilter = "Záloha konfigurace (*.json)";

std::string StartFolder() {
    // An empty home folder falls back to the current folder ".".
    const std::string home = zkplatform::HomeFolder();
    return home.empty() ? "." : home;
}

}  // namespace

ConfigBackupWindowLogic::ConfigBackupWindowLogic(WindowHost& host, TData& data)
    : WindowLogic(host, data), data_(data) {
    // The two value columns stay untitled until a comparison names them.
    state_.GridTitles = {"Položka", "", ""};
}

ConfigBackupWindowLogic::FileQuestionText ConfigBackupWindowLogic::QuestionText(
    FileQuestion question) const {
    switch (question) {
        case FileQuestion::SaveBackup: {
            // A module name with no readable identity gives an empty model in the proposed file
            // name.
            const auto identity = IdentityOfText(data_.ModuleName);
            const std::string model = identity ? ModelText(*identity) : std::string();
            return {true, "Uložit zálohu",
                    BackupFileName(StartFolder(), model, data_.ModuleAddress), kBackupFilter};
        }
        case FileQuestion::OpenBackup:
            return {false, "Otevřít zálohu", StartFolder(), kBackupFilter};
        case FileQuestion::OpenSecondBackup:
            return {false, "Otevřít druhou zálohu", StartFolder(), kBackupFilter};
    }
    // Reached only for a value outside the enum, and gives an empty question.
    return {};
}

CompareOptions ConfigBackupWindowLogic::Options() const {
    CompareOptions options;
    // Whether the address and speed are taken from the backup changes the restore plan, so
    // CheckBox1Click drops any plan prepared under the old choice.
    options.AddressAndSpeed = state_.CheckBox1Checked;
    options.DecimalSeparator = host_.DecimalSeparator();
    return options;
}

void ConfigBackupWindowLogic::FormShow() {
    HandlerGuard guard(*this);
    // Shows the name, address and speed only while the connection is usable; otherwise it shows
    // the "not connected" text.
    state_.ModuleText = ConnectionUsable(data_) ? PrintableText(data_.ModuleName) + ", adresa " +
                                                      std::to_string(data_.ModuleAddress) + ", " +
                                                      std::to_string(data_.BaudRate) + " Bd"
                                                : "nepřipojen";
    ShowStatusLine(" ");
}

void ConfigBackupWindowLogic::CheckBox1Click() {
    HandlerGuard guard(*this);
    // Nothing to drop when no restore is prepared.
    if (!planReady_) return;
    planReady_ = false;
    state_.Button5Enabled = false;
    ShowStatusLine(" Volba se změnila: obnovu připravte znovu tlačítkem Obnovit….");
}

// Clears planReady_, so any transfer, including Button5's own write, leaves no plan to write a
// second time.
void ConfigBackupWindowLogic::Begin(std::size_t total) {
    running_ = true;
    stopRequested_ = false;
    planReady_ = false;
    state_.Button1Enabled = false;
    state_.Button5Enabled = false;
    state_.Button6Enabled = true;
    state_.ProgressPosition = 0;
    // The total is raised to at least 1, so a total of 0 still gives the bar a nonzero maximum.
    state_.ProgressMax = static_cast<int>(std::max<std::size_t>(total, 1));
}

void ConfigBackupWindowLogic::End() {
    running_ = false;
    state_.Button1Enabled = true;
    state_.Button6Enabled = false;
}

void ConfigBackupWindowLogic::Progress(std::size_t done, std::size_t total) {
    // The counts come from the running service. Button5Click later reports ProgressPosition as the
    // number of cells written when a restore is stopped.
    state_.ProgressMax = static_cast<int>(total);
    state_.ProgressPosition = static_cast<int>(done);
}

bool ConfigBackupWindowLogic::KeepGoing() {
    // Pumping events is what lets Button6 and Button7 run during a transfer. Their flag is seen at
    // the next call here.
    host_.ProcessPendingEvents();
    return !stopRequested_;
}

void ConfigBackupWindowLogic::ShowFailure(const ServiceResult& result) {
    // The cell's name is appended when the result names a nonzero cell, or when the error is a
    // mismatch even with cell 0.
    const bool cell = result.Cell != 0 || result.Error == ServiceError::Mismatch;
    switch (result.Error) {
        case ServiceError::Stopped:
            ShowStatusLine(" Zastaveno; nic dalšího nebylo přečteno ani zapsáno.");
            return;
        case ServiceError::WrongModel:
        case ServiceError::File:
            ShowStatusLine(" " + result.Text);
            return;
        default:
            ShowStatusLine(" " + result.Text + (cell ? " (" + CellName(result.Cell) + ")" : ""));
    }
}

void ConfigBackupWindowLogic::ShowDifferences(const std::vector<Difference>& differences,
                                              const std::string& caption, const std::string& from,
                                              const std::string& to) {
    state_.Label2Caption = caption;
    state_.GridTitles = {"Položka", from, to};
    // The rows are replaced, not added to: each comparison shows only its own differences.
    state_.GridRows.clear();
    for (const Difference& d : differences) state_.GridRows.push_back({d.What, d.From, d.To});
}

void ConfigBackupWindowLogic::Button1Click() {
    HandlerGuard guard(*this);
    if (running_ || state_.FileName1.empty() || !ConnectionOrMessage(data_)) return;
    // The file name is copied before the transfer, whose event pumping lets the view write into
    // state_ meanwhile.
    const std::string file = state_.FileName1;
    Begin(kIdentifyPartCount + SnapshotCells().size());
    ShowStatusLine(" Probíhá záloha modulu…");
    ModuleSnapshot snapshot;
    const ServiceResult read = ReadModuleSnapshot(Link(), snapshot, *this);
    // End runs before the result is checked, so the buttons come back after a failure too.
    End();
    if (!read.Ok()) {
        ShowFailure(read);
        return;
    }
    std::string error;
    // The file dialog has asked before a file is replaced.
    if (!SaveBackupFile(file, snapshot, ExistingFile::Replace, error)) {
        ShowStatusLine(" " + error);
        return;
    }
    ShowStatusLine(" Záloha uložena do " + PrintableText(file) + " (" +
                   std::to_string(SnapshotCells().size()) + " buněk).");
}

void ConfigBackupWindowLogic::Button2Click() {
    HandlerGuard guard(*this);
    if (running_ || state_.FileName1.empty()) return;
    // The file is loaded first, so a bad file is reported without any exchange with the module.
    const LoadedBackup backup = LoadBackupFile(state_.FileName1);
    if (!backup.Snapshot) {
        ShowStatusLine(" " + backup.Error);
        return;
    }
    if (!ConnectionOrMessage(data_)) return;
    Begin(kIdentifyPartCount + SnapshotCells().size());
    ShowStatusLine(" Probíhá čtení modulu…");
    ModuleSnapshot module;
    const ServiceResult read = ReadModuleSnapshot(Link(), module, *this);
    End();
    if (!read.Ok()) {
        ShowFailure(read);
        return;
    }
    const auto differences = CompareSnapshots(module, *backup.Snapshot, Options());
    ShowDifferences(differences, "Modul → " + FileNameOf(state_.FileName1), "Modul", "Záloha");
    ShowStatusLine(differences.empty() ? " Modul a záloha se shodují."
                                       : " Rozdílů: " + std::to_string(differences.size()) + ".");
}

void ConfigBackupWindowLogic::Button3Click() {
    HandlerGuard guard(*this);
    if (running_ || state_.FileName1.empty() || state_.FileName2.empty()) return;
    const LoadedBackup first = LoadBackupFile(state_.FileName1);
    // The second file is loaded only when the first loaded. Otherwise second is a copy of first,
    // and its Error reports the first file's failure.
    const LoadedBackup second = first.Snapshot ? LoadBackupFile(state_.FileName2) : first;
    if (!second.Snapshot) {
        ShowStatusLine(" " + second.Error);
        return;
    }
    // The table is about to show something else, so a prepared restore is dropped.
    planReady_ = false;
    state_.Button5Enabled = false;
    const auto differences = CompareSnapshots(*first.Snapshot, *second.Snapshot, Options());
    ShowDifferences(differences,
                    FileNameOf(state_.FileName1) + " → " + FileNameOf(state_.FileName2),
                    FileNameOf(state_.FileName1), FileNameOf(state_.FileName2));
    ShowStatusLine(differences.empty() ? " Zálohy se shodují."
                                       : " Rozdílů: " + std::to_string(differences.size()) + ".");
}

void ConfigBackupWindowLogic::Button4Click() {
    HandlerGuard guard(*this);
    if (running_ || state_.FileName1.empty()) return;
    const std::string file = state_.FileName1;
    const LoadedBackup backup = LoadBackupFile(file);
    if (!backup.Snapshot) {
        ShowStatusLine(" " + backup.Error + " Nic nebylo zapsáno.");
        return;
    }
    if (!ConnectionOrMessage(data_)) return;
    Begin(kIdentifyPartCount + SnapshotCells().size());
    ShowStatusLine(" Probíhá záloha modulu před obnovou…");
    RestorePlan plan;
    // PrepareRestore reads the module and builds the writes and differences. The undo backup is
    // saved only if that succeeded, into the backup file's folder. plan_ is replaced only when
    // both steps succeeded.
    ServiceResult prepared = PrepareRestore(Link(), *backup.Snapshot, Options(), plan, *this);
    End();
    if (prepared.Ok()) prepared = SaveUndoBackup({FolderOf(file), {}}, plan);
    if (!prepared.Ok()) {
        ShowFailure(prepared);
        return;
    }
    plan_ = std::move(plan);
    ShowDifferences(plan_.Differences, "Obnova ze souboru " + FileNameOf(file), "Modul nyní",
                    "Po obnově");
    // Begin already cleared planReady_, so with nothing to write the Zapsat button stays disabled.
    if (plan_.Writes.empty()) {
        ShowStatusLine(" Modul se se zálohou shoduje; není co zapsat.");
        return;
    }
    planReady_ = true;
    state_.Button5Enabled = true;
    ShowStatusLine(" Stav modulu uložen do " + FileNameOf(plan_.UndoFile) + ". Buněk k zápisu: " +
                   std::to_string(plan_.Writes.size()) + "; zapíše je tlačítko Zapsat změny.");
}

void ConfigBackupWindowLogic::Button5Click() {
    HandlerGuard guard(*this);
    // Needs a plan from Button4 under the current check-box choice and a usable connection.
    if (running_ || !planReady_ || !ConnectionOrMessage(data_)) return;
    Begin(plan_.Writes.size());
    ShowStatusLine(" Probíhá obnova…");
    const ServiceResult written = WriteCells(Link(), plan_.Writes, *this);
    End();
    // A stop is reported with the count of cells written so far, taken from the progress position,
    // and the undo file that reverts them.
    if (written.Error == ServiceError::Stopped) {
        ShowStatusLine(
            " Obnova zastavena; zapsaných buněk: " + std::to_string(state_.ProgressPosition) +
            "; vrátit ji lze obnovou ze souboru " + FileNameOf(plan_.UndoFile) + ".");
        return;
    }
    if (!written.Ok()) {
        ShowFailure(written);
        return;
    }
    ShowStatusLine(" Obnova dokončena; zapsaných a zpětně ověřených buněk: " +
                   std::to_string(plan_.Writes.size()) + ".");
}

void ConfigBackupWindowLogic::Button6Click() {
    HandlerGuard guard(*this);
    // Only sets the flag. The transfer ends when its observer next calls KeepGoing.
    stopRequested_ = true;
}

void ConfigBackupWindowLogic::Button7Click() {
    HandlerGuard guard(*this);
    // The flag is set before closing, so a transfer under way stops at its next KeepGoing.
    stopRequested_ = true;
    RequestClose();
}

}  // namespace zk
