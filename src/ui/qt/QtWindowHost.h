#pragma once

#include <QMetaObject>
#include <QScreen>
#include <QWidget>
#include <string>

#include "ui/qt/QtPlatform.h"

namespace zk {

// What every window does alike as its logic's host over Qt: `Base` is the
// toolkit's window class (QDialog, QMainWindow), `Host` the host interface it
// implements (WindowHost or one derived from it).
template <typename Base, typename Host>
class QtWindowHost : public Base, public Host {
public:
    explicit QtWindowHost(QWidget* parent = nullptr) : Base(parent) {}

    // Renders first, so that what the handler has changed so far is seen.
    void ProcessPendingEvents() override {
        Render();
        ProcessQtEvents();
    }

    std::string DecimalSeparator() const override { return SystemDecimalSeparator(); }

    // Leaves the handler's stack first; the context object drops the call if
    // the window is gone by then.
    void CloseWindow() override {
        QMetaObject::invokeMethod(
            this, [this] { CloseNow(); }, Qt::QueuedConnection);
    }

protected:
    // Puts the logic's whole state into the widgets.
    virtual void Render() = 0;
    // Closes the window as its close box would.
    virtual void CloseNow() = 0;

    // Moves the window to the middle of its screen.
    void CenterOnScreen() {
        if (const QScreen* screen = this->screen()) {
            QRect frame = this->frameGeometry();
            frame.moveCenter(screen->availableGeometry().center());
            this->move(frame.topLeft());
        }
    }
};

}  // namespace zk
