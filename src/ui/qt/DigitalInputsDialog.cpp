/*
 * Shows the digital-input window over DigitalInputsWindowLogic. Each channel has a caption label
 * and a value label, and Render fills both from the logic's state. Timer1 and Button1 run handlers
 * through Run, so each tick re-renders.
 */
#include "ui/qt/DigitalInputsDialog.h"

#include "ui/qt/QtPlatform.h"
#include "ui/qt/WidgetRender.h"
#include "ui_DigitalInputsDialog.h"

namespace zk {

DigitalInputsDialog::DigitalInputsDialog(TData& record, QWidget* parent)
    : LogicDialog(parent), ui_(std::make_unique<Ui::TForm11>()), logic_(*this, &record) {
    ui_->setupUi(this);
    AddStatusPanel(ui_->StatusBar1);
    // The value labels start at Label33, so the run of caption labels, which starts at Label1,
    // must end before it.
    captions_ = NumberedChildren<QLabel, kDigitalChannelCount>("Label", 1);
    values_ = NumberedChildren<QLabel, kDigitalChannelCount>("Label", 33);
    connect(Timer1, &QTimer::timeout, this, [this] { Run([this] { logic_.Timer1Timer(); }); });
    connect(ui_->Button1, &QPushButton::clicked, this,
            [this] { Run([this] { logic_.Button1Click(); }); });
    logic_.FormCreate();
    Render();
}

DigitalInputsDialog::~DigitalInputsDialog() = default;

void DigitalInputsDialog::FirstShow() {
    CenterOnScreen();
    logic_.FormShow();
}

void DigitalInputsDialog::Render() {
    const DigitalInputsWindowState& s = logic_.State();
    setWindowTitle(DisplayText(s.Caption));
    for (std::size_t n = 0; n < kDigitalChannelCount; ++n) {
        RenderText(captions_[n], s.ChannelCaptions[n]);
        RenderText(values_[n], s.Values[n]);
    }
    RenderText(ui_->Button1, s.Button1Caption);
    RenderText(StatusPanel(), logic_.StatusText());
}

}  // namespace zk
