/*
 * Declares the Qt view of the connection window: it owns the generated form and a
 * ConnectionWindowLogic, hands that logic to LogicDialog as Logic(), renders it and runs FormShow
 * on first showing.
 */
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
    ConnectionDialog(TData& record, QWidget* parent);
    ~ConnectionDialog() override;

protected:
    WindowLogic& Logic() override { return logic_; }
    void Render() override;
    void FirstShow() override;

private:
    void Bind();

    std::unique_ptr<Ui::TFormPripojeni> ui_;
    ConnectionWindowLogic logic_;
};

}  // namespace zk
