/*
 * Declares the Qt view of the address and speed window; it owns its generated form and an
 * AddressBaudWindowLogic, and hands that logic to SettingsDialog through SettingsLogic.
 */
#pragma once

#include <memory>

#include "ui/AddressBaudWindowLogic.h"
#include "ui/qt/SettingsDialog.h"

namespace Ui {
class TForm12;
}

namespace zk {

// The address and speed window's view.
class AddressBaudDialog : public SettingsDialog {
    Q_OBJECT

public:
    AddressBaudDialog(TData& record, QWidget* parent);
    ~AddressBaudDialog() override;

protected:
    SettingsWindowLogic& SettingsLogic() override { return logic_; }
    void Render() override;

private:
    std::unique_ptr<Ui::TForm12> ui_;
    AddressBaudWindowLogic logic_;
};

}  // namespace zk
