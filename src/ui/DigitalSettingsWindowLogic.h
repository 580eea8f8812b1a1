#pragma once

#include <array>
#include <string>

#include "protocol/CommandSet.h"
#include "ui/SettingsWindowLogic.h"

namespace zk {

inline constexpr unsigned kDigitalSettingsBoxCount = 3 * kDigitalChannelCount;

struct DigitalSettingsWindowState {
    std::string Caption = "Nastavení digitálních vstupů/výstupů";
    std::string GroupBox1Caption = " Negace DIN ";
    std::string GroupBox2Caption = "Negace DOUT ";
    std::string GroupBox3Caption = " Počáteční stav DOUT ";
    // Box n (CheckBox<n+1>): DIN negation of channel n for n < 32, DOUT
    // negation of channel n - 32 below 64, DOUT initial state of n - 64.
    std::array<std::string, kDigitalSettingsBoxCount> CheckBoxCaptions;
    std::array<bool, kDigitalSettingsBoxCount> CheckBoxChecked{};
    std::string Button1Caption = "Zapsat";
    std::string Button2Caption = "Přečíst";
    std::string Button3Caption = "Ok";
    std::string Button4Caption = "Cancel";
};

// The digital input/output settings window (TForm14): three 32-channel masks
// in the cells 32-43.
class DigitalSettingsWindowLogic : public SettingsWindowLogic {
public:
    DigitalSettingsWindowLogic(WindowHost& host, TData* data);

    const DigitalSettingsWindowState& State() const { return state_; }
    DigitalSettingsWindowState& Input() { return state_; }

private:
    void ZapisOkno(const ModuleConfigImage& image) override;
    std::string ControlsToImage(ModuleConfigImage& image) override;

    DigitalSettingsWindowState state_;
};

}  // namespace zk
