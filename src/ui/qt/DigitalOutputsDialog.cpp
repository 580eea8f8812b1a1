/*
 * Shows the digital-output window over DigitalOutputsWindowLogic. One check box per channel
 * mirrors CheckBoxChecked, two buttons run handlers through Run, and Render puts the captions,
 * checks and status text back.
 */
#include "ui/qt/DigitalOutputsDialog.h"

#include "ui/qt/QtPlatform.h"
#include "ui/qt/WidgetRender.h"
#include "ui_DigitalOutputsDialog.h"

namespace zk {

DigitalOutputsDialog::DigitalOutputsDialog(TData& record, QWidget* parent)
    : LogicDialog(parent), ui_(std::make_unique<Ui::TForm9>()), logic_(*this, &record) {
    ui_->setupUi(this);
    AddStatusPanel(ui_->StatusBar1);
    boxes_ = NumberedChildren<QCheckBox, kDigitalChannelCount>("CheckBox", 1);
    // toggled fires for clicks and for setChecked alike, so each box writes its state into the
    // logic's input however it changed.
    for (std::size_t n = 0; n < kDigitalChannelCount; ++n)
        connect(boxes_[n], &QCheckBox::toggled, this,
                [this, n](bool checked) { logic_.Input().CheckBoxChecked[n] = checked; });
    connect(ui_->Button1, &QPushButton::clicked, this,
            [this] { Run([this] { logic_.Button1Click(); }); });
    connect(ui_->Button2, &QPushButton::clicked, this,
            [this] { Run([this] { logic_.Button2Click(); }); });
    Render();
}

DigitalOutputsDialog::~DigitalOutputsDialog() = default;

void DigitalOutputsDialog::FirstShow() {
    CenterOnScreen();
    logic_.FormShow();
}

void DigitalOutputsDialog::Render() {
    const DigitalOutputsWindowState& s = logic_.State();
    setWindowTitle(DisplayText(s.Caption));
    for (std::size_t n = 0; n < kDigitalChannelCount; ++n) {
        RenderText(boxes_[n], s.CheckBoxCaptions[n]);
        // setChecked is called only on a difference, which keeps an unchanged box from emitting
        // toggled and writing its input again.
        if (boxes_[n]->isChecked() != s.CheckBoxChecked[n])
            boxes_[n]->setChecked(s.CheckBoxChecked[n]);
    }
    RenderText(ui_->Button1, s.Button1Caption);
    RenderText(ui_->Button2, s.Button2Caption);
    RenderText(StatusPanel(), logic_.StatusText());
}

}  // namespace zk
