/*
 * Declares the digital-input window's view. It owns the generated form and a
 * DigitalInputsWindowLogic, and keeps two arrays of label pointers looked up by name in the
 * constructor: one caption label and one value label per channel.
 */
#pragma once

#include <array>
#include <memory>

#include "ui/DigitalInputsWindowLogic.h"
#include "ui/qt/LogicDialog.h"

namespace Ui {
class TForm11;
}

namespace zk {

// The digital-input window's view.
class DigitalInputsDialog : public LogicDialog {
    Q_OBJECT

public:
    DigitalInputsDialog(TData& record, QWidget* parent);
    ~DigitalInputsDialog() override;

protected:
    WindowLogic& Logic() override { return logic_; }
    void Render() override;
    void FirstShow() override;

private:
    using Labels = std::array<QLabel*, kDigitalChannelCount>;

    std::unique_ptr<Ui::TForm11> ui_;
    DigitalInputsWindowLogic logic_;
    Labels captions_;  // Label1-32
    Labels values_;    // Label33-64
};

}  // namespace zk
