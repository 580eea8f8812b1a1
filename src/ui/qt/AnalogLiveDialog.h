/*
 * Declares the analog live-values view; it owns the generated form and an AnalogLiveWindowLogic,
 * and keeps four label rows, one entry per analog input, which Render fills by index from the
 * logic's state arrays.
 */
#pragma once

#include <array>
#include <memory>

#include "ui/AnalogLiveWindowLogic.h"
#include "ui/qt/LogicDialog.h"

namespace Ui {
class TForm3;
}

namespace zk {

// The analog live-values window's view.
class AnalogLiveDialog : public LogicDialog {
    Q_OBJECT

public:
    AnalogLiveDialog(TData& record, QWidget* parent);
    ~AnalogLiveDialog() override;

protected:
    WindowLogic& Logic() override { return logic_; }
    void Render() override;
    void FirstShow() override;

private:
    using Row = std::array<QLabel*, kAnalogInputCount>;

    std::unique_ptr<Ui::TForm3> ui_;
    AnalogLiveWindowLogic logic_;
    Row inputCaptions_;  // Label1-12
    Row pairCaptions_;   // Label13-24
    Row inputValues_;    // Label25-36
    Row pairValues_;     // Label37-48
};

}  // namespace zk
