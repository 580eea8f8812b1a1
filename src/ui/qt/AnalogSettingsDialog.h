/*
 * Declares the analog input settings view; it owns its form and an AnalogSettingsWindowLogic, and
 * holds one combo box and one label per analog input, both filled by the constructor in input
 * order.
 */
#pragma once

#include <array>
#include <memory>

#include "ui/AnalogSettingsWindowLogic.h"
#include "ui/qt/SettingsDialog.h"

class QComboBox;
class QLabel;

namespace Ui {
class TForm13;
}

namespace zk {

// The analog input settings window's view.
class AnalogSettingsDialog : public SettingsDialog {
    Q_OBJECT

public:
    AnalogSettingsDialog(TData& record, QWidget* parent);
    ~AnalogSettingsDialog() override;

protected:
    SettingsWindowLogic& SettingsLogic() override { return logic_; }
    void Render() override;

private:
    std::unique_ptr<Ui::TForm13> ui_;
    AnalogSettingsWindowLogic logic_;
    std::array<QComboBox*, kAnalogInputCount> boxes_{};
    std::array<QLabel*, kAnalogInputCount> labels_{};
};

}  // namespace zk
