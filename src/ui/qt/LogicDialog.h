#pragma once

#include <QDialog>
#include <QLabel>
#include <QTimer>
#include <array>
#include <functional>
#include <string>

#include "ui/WindowHost.h"
#include "ui/WindowLogic.h"
#include "ui/qt/QtWindowHost.h"

class QLineEdit;
class QStatusBar;

namespace zk {

using DialogHost = QtWindowHost<QDialog, WindowHost>;

// Base of every modal window: implements the host over Qt and keeps the
// window open while one of its logic's handlers runs. Subclasses bind their
// widgets to the logic, show status texts and render the logic's state.
class LogicDialog : public DialogHost {
    Q_OBJECT

public:
    explicit LogicDialog(QWidget* parent);

    void Sleep(unsigned milliseconds) override;
    void StartTimer(unsigned intervalMs) override;
    void StopTimer() override;
    // Into the status panel, painted at once; nowhere until there is one.
    void ShowStatus(int panel, const std::string& text) override;

    // The status bar's text panel.
    QLabel* StatusPanel() const { return statusPanel_; }

    // Close box, Escape and CloseWindow end here; deferred while a handler runs.
    void reject() override;

protected:
    virtual WindowLogic& Logic() = 0;
    void CloseNow() override { reject(); }
    // The window's first showing (the logic's FormShow); rendered after.
    virtual void FirstShow() {}
    void showEvent(QShowEvent* event) override;

    // Adds the status bar's one text panel, filling its width; a long text is
    // cut at the window's edge rather than widening it.
    QLabel* AddStatusPanel(QStatusBar* bar, const char* objectName = "StatusPanel0");
    // Keeps `field` (of the logic's input) equal to the edit's text however
    // the text came there: typed, put in by an input method or an assistive
    // tool, or set by a program; then runs `changed`. A render, which puts the
    // field's own text there, changes nothing.
    void BindText(QLineEdit* edit, std::string& field, std::function<void()> changed = {});

    // A panel made by the window itself.
    void SetStatusPanel(QLabel* panel) { statusPanel_ = panel; }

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

private:
    QLabel* statusPanel_ = nullptr;
    bool shown_ = false;
};

}  // namespace zk
