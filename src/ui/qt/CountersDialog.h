/*
 * Declares the counters window's view: it owns the generated form and a CountersWindowLogic,
 * returns that logic to LogicDialog as Logic(), and overrides Render and FirstShow.
 */
#pragma once

#include <memory>

#include "ui/CountersWindowLogic.h"
#include "ui/qt/LogicDialog.h"

namespace Ui {
class TForm4;
}

namespace zk {

// The counters window's view.
class CountersDialog : public LogicDialog {
    Q_OBJECT

public:
    CountersDialog(TData& record, QWidget* parent);
    ~CountersDialog() override;

protected:
    WindowLogic& Logic() override { return logic_; }
    void Render() override;
    void FirstShow() override;

private:
    void Bind();

    std::unique_ptr<Ui::TForm4> ui_;
    CountersWindowLogic logic_;
};

}  // namespace zk
