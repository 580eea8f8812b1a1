#pragma once

#include <functional>
#include <memory>

#include "ui/TrendWindowLogic.h"
#include "ui/qt/LogicDialog.h"

namespace Ui {
class TrendForm;
}

namespace zk {

// "Průběh hodnot": not modal, one at a time; the main window keeps it and
// closes it before the program's connection ends. Closing it stops the
// sampling and the log.
class TrendDialog : public LogicDialog, public TrendWindowHost {
    Q_OBJECT

public:
    TrendDialog(TData* record, QWidget* parent, StoreLimits limits = {});
    ~TrendDialog() override;

    TrendWindowLogic& TrendLogic() { return logic_; }

    std::optional<std::string> AskSaveFileName(const std::string& title,
                                               const std::string& suggested,
                                               const std::string& filter) override;
    void ShowMessage(const std::string& text) override;
    bool SavePlotImage(const std::string& path, std::string& reason) override;
    void RepaintPlot() override;

    // The plot as painted now.
    QImage PlotImage();

    // Replaces the save dialog when set (a script, a test): the file name
    // for a title, or nothing.
    std::function<std::optional<std::string>(const std::string& title)> ChooseFile;

protected:
    WindowLogic& Logic() override { return logic_; }
    void Render() override;
    void FirstShow() override;
    void done(int result) override;

private:
    std::unique_ptr<Ui::TrendForm> ui_;
    TrendWindowLogic logic_;
};

}  // namespace zk
