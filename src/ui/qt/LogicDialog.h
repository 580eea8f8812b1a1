#pragma once

#include <QDialog>
#include <QLabel>
#include <QTimer>
#include <array>

#include "ui/WindowHost.h"
#include "ui/WindowLogic.h"

class QStatusBar;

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

    // Moves the window to the middle of its screen.
    void CenterOnScreen();

    // The one text panel of a window's status bar, filling its width.
    static QLabel* AddStatusPanel(QStatusBar* bar);

    // The form's widgets `prefix`<first> ... `prefix`<first + N - 1>.
    template <typename Widget, std::size_t N>
    std::array<Widget*, N> NumberedChildren(const char* prefix, int first) const {
        std::array<Widget*, N> widgets{};
        for (std::size_t i = 0; i < N; ++i)
            widgets[i] =
                findChild<Widget*>(QString("%1%2").arg(prefix).arg(first + static_cast<int>(i)));
        return widgets;
    }

    // Runs a handler, then renders.
    template <typename Handler>
    void Run(Handler handler) {
        handler();
        Render();
    }

    QTimer* Timer1;
};

}  // namespace zk
