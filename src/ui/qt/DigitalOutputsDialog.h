/*
 * Declares the digital-output window's view: it owns the generated form and a
 * DigitalOutputsWindowLogic, returns that logic as Logic(), and keeps one check-box pointer per
 * channel, filled by name in the constructor.
 */
#pragma once

#include <QCheckBox>
#include <array>
#include <memory>

#include "ui/DigitalOutputsWindowLogic.h"
#include "ui/qt/LogicDialog.h"

namespace Ui {
class TForm9;
}

namespace zk {

// The digital-output window's view.
class DigitalOutputsDialog : public LogicDialog {
    Q_OBJECT

public:
    DigitalOutputsDialog(TData& record, QWidget* parent);
    ~DigitalOutputsDialog() override;

protected:
    WindowLogic& Logic() override { return logic_; }
    void Render() override;
    void FirstShow() override;

private:
    std::unique_ptr<Ui::TForm9> ui_;
    DigitalOutputsWindowLogic logic_;
    std::array<QCheckBox*, kDigitalChannelCount> boxes_;  // CheckBox1-32
};

}  // namespace zk
