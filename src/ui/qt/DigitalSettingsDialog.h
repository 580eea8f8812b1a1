/*
 * Declares the digital settings window's view: a SettingsDialog that owns the generated form and a
 * DigitalSettingsWindowLogic, returns that logic as SettingsLogic(), and holds
 * kDigitalSettingsBoxCount check-box pointers, null until the constructor finds them.
 */
#pragma once

#include <array>
#include <memory>

#include "ui/DigitalSettingsWindowLogic.h"
#include "ui/qt/SettingsDialog.h"

class QCheckBox;

namespace Ui {
class TForm14;
}

namespace zk {

// The digital input/output settings window's view.
class DigitalSettingsDialog : public SettingsDialog {
    Q_OBJECT

public:
    DigitalSettingsDialog(TData& record, QWidget* parent);
    ~DigitalSettingsDialog() override;

protected:
    SettingsWindowLogic& SettingsLogic() override { return logic_; }
    void Render() override;

private:
    std::unique_ptr<Ui::TForm14> ui_;
    DigitalSettingsWindowLogic logic_;
    std::array<QCheckBox*, kDigitalSettingsBoxCount> boxes_{};
};

}  // namespace zk
