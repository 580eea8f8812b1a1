/*
 * Runs the status-register window: the constructor sets up the form, collects one caption label
 * and one value label per status bit, sends the timer and both buttons to the logic through Run,
 * then calls FormCreate and renders. Render writes the title, each bit's caption and value, the
 * button captions and the status text.
 */
#include "ui/qt/StatusRegisterDialog.h"

#include "ui/qt/QtPlatform.h"
#include "ui/qt/WidgetRender.h"
#include "ui_StatusRegisterDialog.h"

namespace zk {

StatusRegisterDialog::StatusRegisterDialog(TData& record, QWidget* parent)
    : LogicDialog(parent), ui_(std::make_unique<Ui::TForm15>()), logic_(*this, &record) {
    ui_->setupUi(this);
    AddStatusPanel(ui_->StatusBar1);
    // Caption labels are numbered from Label1 and value labels from Label33, kStatusBitCount of
    // each.
    captions_ = NumberedChildren<QLabel, kStatusBitCount>("Label", 1);
    values_ = NumberedChildren<QLabel, kStatusBitCount>("Label", 33);
    // The timer runs through a poll; a tick due meanwhile comes once afterwards.
    connect(Timer1, &QTimer::timeout, this, [this] { Run([this] { logic_.Timer1Timer(); }); });
    connect(ui_->Button2, &QPushButton::clicked, this,
            [this] { Run([this] { logic_.Button2Click(); }); });
    connect(ui_->Button1, &QPushButton::clicked, this,
            [this] { Run([this] { logic_.Button1Click(); }); });
    // FormCreate runs before the first Render, so the window first shows the state FormCreate set.
    logic_.FormCreate();
    Render();
}

StatusRegisterDialog::~StatusRegisterDialog() = default;

void StatusRegisterDialog::FirstShow() {
    CenterOnScreen();
    logic_.FormShow();
}

void StatusRegisterDialog::Render() {
    const StatusRegisterWindowState& s = logic_.State();
    setWindowTitle(DisplayText(s.Caption));
    // The same index n picks the caption label, the value label and the entries in both state
    // arrays.
    for (std::size_t n = 0; n < kStatusBitCount; ++n) {
        RenderText(captions_[n], s.BitCaptions[n]);
        RenderText(values_[n], s.Values[n]);
    }
    RenderText(ui_->Button2, s.Button2Caption);
    RenderText(ui_->Button1, s.Button1Caption);
    RenderText(StatusPanel(), logic_.StatusText());
}

}  // namespace zk
