/*
 * Shows the digital input/output settings window over DigitalSettingsWindowLogic. Each numbered
 * check box writes its state into the logic's input when toggled. The status bar and the four
 * buttons go to SettingsDialog's BindCommon. Render copies the group titles, captions, checks and
 * button captions from the state.
 */
#include "ui/qt/DigitalSettingsDialog.h"

#include <QCheckBox>

#include "ui/qt/QtPlatform.h"
#include "ui/qt/WidgetRender.h"
#include "ui_DigitalSettingsDialog.h"

namespace zk {

DigitalSettingsDialog::DigitalSettingsDialog(TData& record, QWidget* parent)
    : SettingsDialog(parent), ui_(std::make_unique<Ui::TForm14>()), logic_(*this, &record) {
    Ui::TForm14& ui = *ui_;
    ui.setupUi(this);
    for (std::size_t n = 0; n < boxes_.size(); ++n) {
        // Boxes are found as CheckBox1 up to CheckBox<count>, so index n holds CheckBox(n + 1).
        boxes_[n] = findChild<QCheckBox*>(QString("CheckBox%1").arg(n + 1));
        connect(boxes_[n], &QCheckBox::toggled, this,
                [this, n](bool on) { logic_.Input().CheckBoxChecked[n] = on; });
    }
    BindCommon(ui.StatusBar1, ui.Button1, ui.Button2, ui.Button3, ui.Button4);
    Render();
}

DigitalSettingsDialog::~DigitalSettingsDialog() = default;

void DigitalSettingsDialog::Render() {
    const DigitalSettingsWindowState& s = logic_.State();
    Ui::TForm14& ui = *ui_;
    setWindowTitle(DisplayText(s.Caption));
    ui.GroupBox1->setTitle(DisplayText(s.GroupBox1Caption));
    ui.GroupBox2->setTitle(DisplayText(s.GroupBox2Caption));
    ui.GroupBox3->setTitle(DisplayText(s.GroupBox3Caption));
    for (std::size_t n = 0; n < boxes_.size(); ++n) {
        RenderText(boxes_[n], s.CheckBoxCaptions[n]);
        // Only a real difference is written, so rendering emits no toggled for an unchanged box.
        if (boxes_[n]->isChecked() != s.CheckBoxChecked[n])
            boxes_[n]->setChecked(s.CheckBoxChecked[n]);
    }
    RenderText(ui.Button1, s.Button1Caption);
    RenderText(ui.Button2, s.Button2Caption);
    RenderText(ui.Button3, s.Button3Caption);
    RenderText(ui.Button4, s.Button4Caption);
}

}  // namespace zk
