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
    DigitalInputsDialog(TData* record, QWidget* parent);
    ~DigitalInputsDialog() override;

    void ShowStatus(int panel, const std::string& text) override;

protected:
    WindowLogic& Logic() override { return logic_; }
    void Render() override;
    void showEvent(QShowEvent* event) override;

private:
    using Labels = std::array<QLabel*, kDigitalChannelCount>;

    std::unique_ptr<Ui::TForm11> ui_;
    DigitalInputsWindowLogic logic_;
    QLabel* statusPanel_;
    Labels captions_;  // Label1-32
    Labels values_;    // Label33-64
    bool shown_ = false;
};

}  // namespace zk
