/*
 * Code shared by the settings windows: BindCommon adds the status panel and wires the write, read,
 * OK and cancel buttons to Button1Click to Button4Click, and FirstShow centres the window before
 * the logic's FormShow.
 */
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
    AddStatusPanel(statusBar, "Panel1");
    // The member pointer is applied to SettingsLogic() at click time, not at binding time, so the
    // derived class's logic is the one called.
    const auto bind = [this](QPushButton* button, void (SettingsWindowLogic::*handler)()) {
        connect(button, &QPushButton::clicked, this,
                [this, handler] { Run([this, handler] { (SettingsLogic().*handler)(); }); });
    };
    bind(write, &SettingsWindowLogic::Button1Click);
    bind(read, &SettingsWindowLogic::Button2Click);
    bind(ok, &SettingsWindowLogic::Button3Click);
    bind(cancel, &SettingsWindowLogic::Button4Click);
}

void SettingsDialog::FirstShow() {
    // Centring comes before FormShow, so whatever FormShow does happens with the window already in
    // place.
    CenterOnScreen();
    SettingsLogic().FormShow();
}

}  // namespace zk
