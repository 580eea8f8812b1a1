#pragma once

#include <QString>
#include <functional>
#include <memory>

#include "ui/TrafficWindowLogic.h"
#include "ui/qt/LogicDialog.h"

namespace Ui {
class TFormKomunikace;
}

namespace zk {

class TrafficTableModel;

// The traffic window's view: the rows through a model that asks the logic
// for the cells shown only, the statistics grid and the histogram.
class TrafficDialog : public LogicDialog {
    Q_OBJECT

public:
    using FileQuestion = TrafficWindowLogic::FileQuestion;

    TrafficDialog(TData& record, QWidget* parent, const TraceRing* ring = nullptr);
    ~TrafficDialog() override;

    // Asks for a file; empty: none. Tests replace it.
    std::function<QString(FileQuestion)> ChooseFile;

    TrafficWindowLogic& WindowLogicOf() { return logic_; }

protected:
    WindowLogic& Logic() override { return logic_; }
    void Render() override;
    void FirstShow() override;

private:
    void Bind();
    void RenderRows();
    void RenderHistogram();

    std::unique_ptr<Ui::TFormKomunikace> ui_;
    TrafficWindowLogic logic_;
    std::unique_ptr<TrafficTableModel> model_;
    std::size_t rowsShown_ = 0;
};

}  // namespace zk
