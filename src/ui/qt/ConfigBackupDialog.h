#pragma once

#include <QString>
#include <functional>
#include <memory>

#include "ui/ConfigBackupWindowLogic.h"
#include "ui/qt/LogicDialog.h"

class QLabel;

namespace Ui {
class TFormZaloha;
}

namespace zk {

// The backup window's view.
class ConfigBackupDialog : public LogicDialog {
    Q_OBJECT

public:
    using FileQuestion = ConfigBackupWindowLogic::FileQuestion;

    ConfigBackupDialog(TData& record, QWidget* parent);
    ~ConfigBackupDialog() override;

    // A close request also stops a transfer under way.
    void reject() override;

    // Asks for a file; empty: none (the button does nothing). Tests replace it.
    std::function<QString(FileQuestion)> ChooseFile;

protected:
    WindowLogic& Logic() override { return logic_; }
    void Render() override;
    void FirstShow() override;

private:
    void Bind();

    std::unique_ptr<Ui::TFormZaloha> ui_;
    ConfigBackupWindowLogic logic_;
};

}  // namespace zk
