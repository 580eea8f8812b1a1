/*
 * Implements LogicDialog. The host calls the logic makes (sleep, timer, status text, close) are
 * mapped onto Qt. A status panel is either added or set, edits are bound to input fields, and the
 * first showing and close requests are routed through the logic.
 */
#include "ui/qt/LogicDialog.h"

#include <QLineEdit>
#include <QStatusBar>

#include "ui/qt/QtPlatform.h"
#include "ui/qt/WidgetRender.h"

namespace zk {

LogicDialog::LogicDialog(QWidget* parent) : DialogHost(parent), Timer1(new QTimer(this)) {
    Timer1->setObjectName("Timer1");
}

void LogicDialog::Sleep(unsigned milliseconds) { PauseWithoutInput(milliseconds); }

QLabel* LogicDialog::AddStatusPanel(QStatusBar* bar, const char* objectName) {
    auto* panel = new QLabel(bar);
    panel->setObjectName(objectName);
    // Named by its text, so that a screen reader reads the message itself.
    panel->setAccessibleDescription(QString::fromUtf8("Stavový řádek"));
    panel->setTextFormat(Qt::PlainText);
    panel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    panel->setMinimumWidth(1);
    bar->addWidget(panel, 1);
    statusPanel_ = panel;
    return panel;
}

void LogicDialog::BindText(QLineEdit* edit, std::string& field, std::function<void()> changed) {
    connect(edit, &QLineEdit::textChanged, this,
            [&field, changed = std::move(changed)](const QString& text) {
                std::string value = Utf8Of(text);
                // Equal text, as after a render, leaves the field unchanged and skips changed.
                if (value == field) return;
                field = std::move(value);
                if (changed) changed();
            });
}

void LogicDialog::ShowStatus(int /*panel*/, const std::string& text) {
    if (statusPanel_ == nullptr) return;
    RenderText(statusPanel_, text);
    // repaint paints at once instead of waiting for the event loop, so the message shows while a
    // long handler is still running.
    statusPanel_->repaint();
}

void LogicDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (shown_) return;
    shown_ = true;
    Run([this] { FirstShow(); });
}

void LogicDialog::StartTimer(unsigned intervalMs) { Timer1->start(static_cast<int>(intervalMs)); }

void LogicDialog::StopTimer() { Timer1->stop(); }

void LogicDialog::reject() {
    // If the logic refuses, the window stays open; otherwise Timer1 stops before the window
    // closes, so no later timeout runs the logic's timer handler.
    if (!Logic().RequestClose()) return;
    Timer1->stop();
    QDialog::reject();
}

}  // namespace zk
