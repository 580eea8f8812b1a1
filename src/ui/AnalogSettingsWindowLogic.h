#pragma once

#include <array>
#include <string>
#include <vector>

#include "config/RangeLists.h"
#include "protocol/CommandSet.h"
#include "ui/SettingsWindowLogic.h"

namespace zk {

struct AnalogSettingsWindowState {
    std::string Caption = "Nastavení analogových vstupů";
    std::string RangeHeaderCaption = "Rozsah";  // over both columns
    // Box i (ComboBox<i+1>) belongs to AINi: AIN0-AIN5 left, AIN6-AIN11 right.
    std::array<std::string, kAnalogInputCount> LabelCaptions;
    std::array<std::vector<std::string>, kAnalogInputCount> ComboBoxItems;
    std::array<int, kAnalogInputCount> ComboBoxIndex{};
    std::string Button1Caption = "Zapsat";
    std::string Button2Caption = "Přečíst";
    std::string Button3Caption = "Ok";
    std::string Button4Caption = "Cancel";
};

// The analog input settings window (TForm13): the range cells 0-11, with
// the range lists of each input's kind.
class AnalogSettingsWindowLogic : public SettingsWindowLogic {
public:
    AnalogSettingsWindowLogic(WindowHost& host, TData* data);

    const AnalogSettingsWindowState& State() const { return state_; }
    AnalogSettingsWindowState& Input() { return state_; }

private:
    void PrepareShow(const TData& data) override;
    void ZapisOkno(const ModuleConfigImage& image) override;
    std::string ControlsToImage(ModuleConfigImage& image) override;
    void FillRangeList(InputKind kind, unsigned box);
    bool ModelKnown() const { return kinds_[0] != InputKind::Unknown; }

    AnalogSettingsWindowState state_;
    std::array<InputKind, kAnalogInputCount> kinds_{};
};

}  // namespace zk
