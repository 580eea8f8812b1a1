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
    StatusRegisterDialog(TData* record, QWidget* parent);
    ~StatusRegisterDialog() override;

    void ShowStatus(int panel, const std::string& text) override;

protected:
    WindowLogic& Logic() override { return logic_; }
    void Render() override;
    void showEvent(QShowEvent* event) override;

private:
    using Labels = std::array<QLabel*, kStatusBitCount>;

    std::unique_ptr<Ui::TForm15> ui_;
    StatusRegisterWindowLogic logic_;
    QLabel* statusPanel_;
    Labels captions_;  // Label1-32
    Labels values_;    // Label33-64
    bool shown_ = false;
};

}  // namespace zk
