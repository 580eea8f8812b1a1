/*
 * Maps each menu window to a function that builds its dialog over the shared TData record.
 * MenuWindowAvailable and RunMenuWindow both go through FactoryOf, so a window is enabled exactly
 * when the switch has a case for it. RunMenuWindow builds the dialog, runs it modally and lets the
 * unique_ptr destroy it when the call returns, so no such dialog outlives the call.
 */
#include "ui/qt/WindowCatalog.h"

#include <memory>

#include "ui/qt/AddressBaudDialog.h"
#include "ui/qt/AnalogLiveDialog.h"
#include "ui/qt/AnalogSettingsDialog.h"
#include "ui/qt/CalibrationDialog.h"
#include "ui/qt/CalibrationRecordDialog.h"
#include "ui/qt/ConfigBackupDialog.h"
#include "ui/qt/ConnectionDialog.h"
#include "ui/qt/CountersDialog.h"
#include "ui/qt/DigitalInputsDialog.h"
#include "ui/qt/DigitalOutputsDialog.h"
#include "ui/qt/DigitalSettingsDialog.h"
#include "ui/qt/ModuleScanDialog.h"
#include "ui/qt/StatusRegisterDialog.h"
#include "ui/qt/TrafficDialog.h"

namespace zk {
namespace {

using Factory = std::unique_ptr<QDialog> (*)(TData&, QWidget*);

// One instantiation per dialog type. Each listed dialog must be constructible from (TData&,
// QWidget*) and convert to QDialog, so that its address fits Factory.
template <typename Dialog>
std::unique_ptr<QDialog> Create(TData& data, QWidget* parent) {
    return std::make_unique<Dialog>(data, parent);
}

// A new window gets its entry here.
Factory FactoryOf(MenuWindow window) {
    switch (window) {
        case MenuWindow::Connection:
            return &Create<ConnectionDialog>;
        case MenuWindow::AddressBaud:
            return &Create<AddressBaudDialog>;
        case MenuWindow::AnalogSettings:
            return &Create<AnalogSettingsDialog>;
        case MenuWindow::DigitalSettings:
            return &Create<DigitalSettingsDialog>;
        case MenuWindow::Calibration:
            return &Create<CalibrationDialog>;
        case MenuWindow::AnalogLive:
            return &Create<AnalogLiveDialog>;
        case MenuWindow::Counters:
            return &Create<CountersDialog>;
        case MenuWindow::DigitalInputs:
            return &Create<DigitalInputsDialog>;
        case MenuWindow::DigitalOutputs:
            return &Create<DigitalOutputsDialog>;
        case MenuWindow::StatusRegister:
            return &Create<StatusRegisterDialog>;
        case MenuWindow::ModuleScan:
            return &Create<ModuleScanDialog>;
        case MenuWindow::ConfigBackup:
            return &Create<ConfigBackupDialog>;
        case MenuWindow::CalibrationRecord:
            return &Create<CalibrationRecordDialog>;
        case MenuWindow::Traffic:
            return &Create<TrafficDialog>;
        // Any other MenuWindow value yields nullptr: MenuWindowAvailable reports it as false, and
        // RunMenuWindow does nothing.
        default:
            return nullptr;
    }
}

}  // namespace

bool MenuWindowAvailable(MenuWindow window) { return FactoryOf(window) != nullptr; }

void RunMenuWindow(MenuWindow window, TData& data, QWidget* parent) {
    const Factory factory = FactoryOf(window);
    if (factory == nullptr) return;
    // exec blocks until the dialog closes; the dialog is destroyed at the end of this scope, after
    // exec returns.
    const std::unique_ptr<QDialog> dialog = factory(data, parent);
    dialog->exec();
}

}  // namespace zk
