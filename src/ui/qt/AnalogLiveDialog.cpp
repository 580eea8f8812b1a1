/*
 * Qt view of the analog live-values window: each timer tick and Button1 click runs a logic handler
 * through Run, and Render copies the logic's State into the window, including four label rows of
 * kAnalogInputCount entries each. FormCreate runs in the constructor, and FormShow runs on first
 * show after the window is centered.
 */
#include "ui/qt/AnalogLiveDialog.h"

#include "ui/qt/QtPlatform.h"
#include "ui/qt/WidgetRender.h"
#include "ui_AnalogLiveDialog.h"

namespace zk {

AnalogLiveDialog::AnalogLiveDialog(TData& record, QWidget* parent)
    : LogicDialog(parent), ui_(std::make_unique<Ui::TForm3>()), logic_(*this, &record) {
    ui_->setupUi(this);
    // A dialog frame with the system menu and minimize only.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    AddStatusPanel(ui_->StatusBar1);
    // Each row takes a block of consecutively numbered labels; the starts 1, 13, 25 and 37 are
    // twelve apart, so they only fit while each block is twelve labels long.
    inputCaptions_ = NumberedChildren<QLabel, kAnalogInputCount>("Label", 1);
    pairCaptions_ = NumberedChildren<QLabel, kAnalogInputCount>("Label", 13);
    inputValues_ = NumberedChildren<QLabel, kAnalogInputCount>("Label", 25);
    pairValues_ = NumberedChildren<QLabel, kAnalogInputCount>("Label", 37);
    connect(Timer1, &QTimer::timeout, this, [this] { Run([this] { logic_.Timer1Timer(); }); });
    connect(ui_->Button1, &QPushButton::clicked, this,
            [this] { Run([this] { logic_.Button1Click(); }); });
    logic_.FormCreate();
    Render();
}

AnalogLiveDialog::~AnalogLiveDialog() = default;

void AnalogLiveDialog::FirstShow() {
    CenterOnScreen();
    logic_.FormShow();
}

void AnalogLiveDialog::Render() {
    const AnalogLiveWindowState& s = logic_.State();
    setWindowTitle(DisplayText(s.Caption));
    // Two columns share each heading text, so both labels of a heading kind get the same string.
    for (QLabel* heading : {ui_->Label49, ui_->Label51}) RenderText(heading, s.LiveHeading);
    for (QLabel* heading : {ui_->Label50, ui_->Label52}) RenderText(heading, s.PairHeading);
    for (std::size_t n = 0; n < kAnalogInputCount; ++n) {
        RenderText(inputCaptions_[n], s.InputCaptions[n]);
        RenderText(pairCaptions_[n], s.PairCaptions[n]);
        RenderText(inputValues_[n], s.InputValues[n]);
        RenderText(pairValues_[n], s.PairValues[n]);
    }
    RenderText(ui_->Button1, s.Button1Caption);
    RenderText(StatusPanel(), logic_.StatusText());
}

}  // namespace zk
