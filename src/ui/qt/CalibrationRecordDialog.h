#pragma once

#include <memory>

#include "ui/CalibrationRecordWindowLogic.h"
#include "ui/qt/LogicDialog.h"

namespace Ui {
class TFormProtokol;
}

namespace zk {

// The calibration record window's view.
class CalibrationRecordDialog : public LogicDialog {
    Q_OBJECT

public:
    CalibrationRecordDialog(TData& record, QWidget* parent);
    ~CalibrationRecordDialog() override;

    // The input and range the window opens with (from the calibration window).
    void Preselect(unsigned input, unsigned rangeCode);

    CalibrationRecordWindowLogic& RecordLogic() { return logic_; }

protected:
    WindowLogic& Logic() override { return logic_; }
    void Render() override;
    void FirstShow() override;
    void done(int result) override;

private:
    void Bind();

    std::unique_ptr<Ui::TFormProtokol> ui_;
    CalibrationRecordWindowLogic logic_;
    std::size_t memoLines_ = 0;
};

}  // namespace zk
