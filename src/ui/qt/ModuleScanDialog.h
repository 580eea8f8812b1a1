#pragma once

#include <QString>
#include <functional>
#include <memory>

#include "ui/ModuleScanWindowLogic.h"
#include "ui/qt/LogicDialog.h"

class QLabel;

namespace Ui {
class TFormVyhledani;
}

namespace zk {

// The module search window's view.
class ModuleScanDialog : public LogicDialog {
    Q_OBJECT

public:
    ModuleScanDialog(TData& record, QWidget* parent);
    ~ModuleScanDialog() override;

    // A close request also stops a search under way.
    void reject() override;

    // Asks the technician for the CSV file; empty: none. Tests replace it.
    std::function<QString()> ChooseExportFile;

protected:
    WindowLogic& Logic() override { return logic_; }
    void Render() override;
    void FirstShow() override;

private:
    void Bind();

    std::unique_ptr<Ui::TFormVyhledani> ui_;
    ModuleScanWindowLogic logic_;
};

}  // namespace zk
