#pragma once

#include <string>

#include "core/TData.h"
#include "ui/WindowHost.h"

namespace zk {

// The windows the main menu opens.
enum class MenuWindow {
    Connection,         // TFormPripojeni
    AddressBaud,        // TForm12
    AnalogSettings,     // TForm13
    DigitalSettings,    // TForm14
    Calibration,        // TForm6
    AnalogLive,         // TForm3
    Counters,           // TForm4
    DigitalInputs,      // TForm11
    DigitalOutputs,     // TForm9
    StatusRegister,     // TForm15
    ModuleScan,         // Vyhledání modulů
    ConfigBackup,       // Záloha konfigurace
    CalibrationRecord,  // Protokol kalibrace
    Traffic,            // Komunikace
    Trend,              // Průběh hodnot, not modal
};

class MainWindowHost : public WindowHost {
public:
    // Whether the window exists in this build.
    virtual bool WindowAvailable(MenuWindow window) const = 0;
    // Creates the window anew, gives it the record, shows it modally and
    // destroys it when it has closed.
    virtual void ShowModalWindow(MenuWindow window, TData& data) = 0;
    // The trend window, not modal: shown, or brought to the front when it
    // is open already.
    virtual void ShowTrendWindow(TData& /*data*/) {}
    // Closes the trend window, if one is open (its sampling ends with it).
    virtual void CloseTrendWindow() {}
    // A message the user must see before the program ends (the settings
    // could not be saved).
    virtual void ShowWarning(const std::string& text) = 0;
};

}  // namespace zk
