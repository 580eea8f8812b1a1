#pragma once

#include <QDialog>
#include <QTimer>

#include "ui/WindowHost.h"
#include "ui/WindowLogic.h"

namespace zk {

// Base of every modal window: implements the host over Qt and keeps the
// window open while one of its logic's handlers runs. Subclasses bind their
// widgets to the logic, show status texts and render the logic's state.
class LogicDialog : public QDialog, public WindowHost {
    Q_OBJECT

public:
    explicit LogicDialog(QWidget* parent);

    void ProcessPendingEvents() override;
    void Sleep(unsigned milliseconds) override;
    void StartTimer(unsigned intervalMs) override;
    void StopTimer() override;
    std::string DecimalSeparator() const override;
    void CloseWindow() override;

    // Close box, Escape and CloseWindow end here; deferred while a handler runs.
    void reject() override;

protected:
    virtual WindowLogic& Logic() = 0;
    // Puts the logic's whole state into the widgets.
    virtual void Render() = 0;

    // Runs a handler, then renders.
    template <typename Handler>
    void Run(Handler handler) {
        handler();
        Render();
    }

    QTimer* Timer1;
};

}  // namespace zk
