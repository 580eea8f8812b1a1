#pragma once

#include <memory>

#include "ui/ConnectionWindowLogic.h"
#include "ui/qt/LogicDialog.h"

namespace Ui {
class TFormPripojeni;
}

namespace zk {

// The connection window's view.
class ConnectionDialog : public LogicDialog {
    Q_OBJECT

public:
    ConnectionDialog(TData* record, QWidget* parent);
    ~ConnectionDialog() override;

    void ShowStatus(int panel, const std::string& text) override;

protected:
    WindowLogic& Logic() override { return logic_; }
    void Render() override;
    void showEvent(QShowEvent* event) override;

private:
    void Bind();

    std::unique_ptr<Ui::TFormPripojeni> ui_;
    ConnectionWindowLogic logic_;
    bool shown_ = false;
};

}  // namespace zk
