#pragma once

#include <memory>

#include "ui/CalibrationWindowLogic.h"
#include "ui/qt/LogicDialog.h"

class QLabel;

namespace Ui {
class TForm6;
}

namespace zk {

// The calibration window's view.
class CalibrationDialog : public LogicDialog {
    Q_OBJECT

public:
    CalibrationDialog(TData& record, QWidget* parent);
    ~CalibrationDialog() override;

protected:
    WindowLogic& Logic() override { return logic_; }
    void Render() override;
    void FirstShow() override;

private:
    void Bind();

    std::unique_ptr<Ui::TForm6> ui_;
    CalibrationWindowLogic logic_;
    // Lines of the log already in Memo1; the logic only appends.
    std::size_t memoLines_ = 0;
};

}  // namespace zk
