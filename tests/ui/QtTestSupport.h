#pragma once

// Driving the real Qt windows in a test: children by designer name, button
// clicks, and a modal window opened from a menu item and worked with while it
// is up.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>
#include <functional>
#include <ostream>

// Test messages show texts as texts.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace zktest {

template <typename T>
T* QtChild(QWidget* parent, const char* name) {
    T* child = parent->findChild<T*>(name);
    EXPECT_NE(child, nullptr) << name;
    return child;
}

// Clicks the dialog's button `button` with the mouse.
inline void Click(QDialog& dialog, const char* button) {
    QTest::mouseClick(QtChild<QAbstractButton>(&dialog, button), Qt::LeftButton);
}

// Lets the event loop run until the condition holds; false after the
// time-out. (QTest's own waiting macros report to QTest only, so a test
// would never see them fail.)
inline bool WaitUntil(const std::function<bool()>& condition, int timeoutMs = 5000) {
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > timeoutMs) return false;
        QTest::qWait(10);
    }
    return true;
}

// Triggers the menu item `action` of `window` and, once a modal dialog of
// type Dialog is up, lets `user` work with it; closes it afterwards if the
// user left it open. Returns when it has closed.
template <typename Dialog>
void WithMenuDialog(QWidget& window, const char* action, const std::function<void(Dialog&)>& user) {
    bool ran = false;
    std::function<void()> poll = [&] {
        auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr || !dialog->isVisible()) {
            QTimer::singleShot(10, poll);
            return;
        }
        ran = true;
        user(*dialog);
        if (dialog->isVisible()) dialog->reject();
    };
    QTimer::singleShot(0, poll);
    QAction* item = QtChild<QAction>(&window, action);
    ASSERT_NE(item, nullptr);
    ASSERT_TRUE(item->isEnabled()) << action;
    item->trigger();
    EXPECT_TRUE(ran) << action;
}

}  // namespace zktest
