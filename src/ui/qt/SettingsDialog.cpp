#include "ui/qt/SettingsDialog.h"

#include <QLabel>
#include <QPushButton>
#include <QStatusBar>

#include "ui/qt/QtPlatform.h"
#include "ui/qt/WidgetRender.h"

namespace zk {

SettingsDialog::SettingsDialog(QWidget* parent) : LogicDialog(parent) {}

void SettingsDialog::BindCommon(QStatusBar* statusBar, QPushButton* write, QPushButton* read,
                                QPushButton* ok, QPushButton* cancel) {
    panel_ = new QLabel(statusBar);
    panel_->setObjectName("Panel1");
    panel_->setTextFormat(Qt::PlainText);
    panel_->setAccessibleName("Stav");
    statusBar->addWidget(panel_, 1);
    const auto bind = [this](QPushButton* button, void (SettingsWindowLogic::*handler)()) {
        connect(button, &QPushButton::clicked, this,
                [this, handler] { Run([this, handler] { (SettingsLogic().*handler)(); }); });
    };
    bind(write, &SettingsWindowLogic::Button1Click);
    bind(read, &SettingsWindowLogic::Button2Click);
    bind(ok, &SettingsWindowLogic::Button3Click);
    bind(cancel, &SettingsWindowLogic::Button4Click);
}

void SettingsDialog::showEvent(QShowEvent* event) {
    LogicDialog::showEvent(event);
    if (shown_) return;
    shown_ = true;
    Run([this] { SettingsLogic().FormShow(); });
}

void SettingsDialog::ShowStatus(int /*panel*/, const std::string& text) {
    if (panel_ == nullptr) return;
    RenderText(panel_, text);
    panel_->repaint();
}

}  // namespace zk
