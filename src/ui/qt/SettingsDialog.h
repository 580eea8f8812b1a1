#pragma once

#include "ui/SettingsWindowLogic.h"
#include "ui/qt/LogicDialog.h"

class QPushButton;
class QStatusBar;

namespace zk {

// What the views of the three settings windows share: the status panel, the
// four buttons and the showing.
class SettingsDialog : public LogicDialog {
    Q_OBJECT

public:
    explicit SettingsDialog(QWidget* parent);

protected:
    virtual SettingsWindowLogic& SettingsLogic() = 0;
    WindowLogic& Logic() override { return SettingsLogic(); }

    // Call once the form is set up.
    void BindCommon(QStatusBar* statusBar, QPushButton* write, QPushButton* read, QPushButton* ok,
                    QPushButton* cancel);
    void FirstShow() override;
};

}  // namespace zk
