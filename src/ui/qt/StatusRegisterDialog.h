/*
 * Declares the status-register window's view, which owns its generated form and its logic and
 * keeps one caption label and one value label for each status bit.
 */
#pragma once

#include <array>
#include <memory>

#include "ui/StatusRegisterWindowLogic.h"
#include "ui/qt/LogicDialog.h"

namespace Ui {
class TForm15;
}

namespace zk {

// The status-register window's view.
class StatusRegisterDialog : public LogicDialog {
    Q_OBJECT

public:
    StatusRegisterDialog(TData& record, QWidget* parent);
    ~StatusRegisterDialog() override;

protected:
    WindowLogic& Logic() override { return logic_; }
    void Render() override;
    void FirstShow() override;

private:
    using Labels = std::array<QLabel*, kStatusBitCount>;

    std::unique_ptr<Ui::TForm15> ui_;
    StatusRegisterWindowLogic logic_;
    Labels captions_;  // Label1-32
    Labels values_;    // Label33-64
};

}  // namespace zk
