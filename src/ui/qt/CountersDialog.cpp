/*
 * Shows the counters window over CountersWindowLogic. Two edits feed the logic's input, while
 * seven buttons and the base class's Timer1 each run a handler through Run. Render copies the
 * captions and the logic's status text back. The constructor binds before FormCreate and renders
 * after it, so the first painting shows what FormCreate set.
 */
#include "ui/qt/CountersDialog.h"

#include <QLineEdit>

#include "ui/qt/QtPlatform.h"
#include "ui/qt/WidgetRender.h"
#include "ui_CountersDialog.h"

namespace zk {

CountersDialog::CountersDialog(TData& record, QWidget* parent)
    : LogicDialog(parent), ui_(std::make_unique<Ui::TForm4>()), logic_(*this, &record) {
    ui_->setupUi(this);
    AddStatusPanel(ui_->StatusBar1);
    Bind();
    logic_.FormCreate();
    Render();
}

CountersDialog::~CountersDialog() = default;

void CountersDialog::Bind() {
    Ui::TForm4& ui = *ui_;
    CountersWindowState& input = logic_.Input();
    BindText(ui.Edit1, input.Edit1Text);
    BindText(ui.Edit2, input.Edit2Text);
    // Each button is paired with its handler; the order of the table only sets the order of
    // connection.
    const std::pair<QPushButton*, void (CountersWindowLogic::*)()> buttons[] = {
        {ui.Button1, &CountersWindowLogic::Button1Click},
        {ui.Button2, &CountersWindowLogic::Button2Click},
        {ui.Button3, &CountersWindowLogic::Button3Click},
        {ui.Button4, &CountersWindowLogic::Button4Click},
        {ui.Button6, &CountersWindowLogic::Button6Click},
        {ui.Button7, &CountersWindowLogic::Button7Click},
        {ui.Button5, &CountersWindowLogic::Button5Click},
    };
    for (const auto& [button, handler] : buttons)
        connect(button, &QPushButton::clicked, this,
                [this, handler = handler] { Run([&] { (logic_.*handler)(); }); });
    connect(Timer1, &QTimer::timeout, this, [this] { Run([this] { logic_.Timer1Timer(); }); });
}

// The window is centred before the logic's FormShow, which the base class runs through Run on the
// first showEvent.
void CountersDialog::FirstShow() {
    CenterOnScreen();
    logic_.FormShow();
}

void CountersDialog::Render() {
    const CountersWindowState& s = logic_.State();
    Ui::TForm4& ui = *ui_;
    setWindowTitle(DisplayText(s.Caption));
    RenderText(ui.Label1, s.Label1Caption);
    RenderText(ui.Label2, s.Label2Caption);
    RenderText(ui.Label5, s.Label5Caption);
    RenderText(ui.Label6, s.Label6Caption);
    RenderText(ui.Label3, s.Label3Caption);
    RenderText(ui.Label4, s.Label4Caption);
    RenderText(ui.Edit1, s.Edit1Text);
    RenderText(ui.Edit2, s.Edit2Text);
    RenderText(ui.Button1, s.Button1Caption);
    RenderText(ui.Button2, s.Button2Caption);
    RenderText(ui.Button3, s.Button3Caption);
    RenderText(ui.Button4, s.Button4Caption);
    RenderText(ui.Button6, s.Button6Caption);
    RenderText(ui.Button7, s.Button7Caption);
    RenderText(ui.Button5, s.Button5Caption);
    RenderText(StatusPanel(), logic_.StatusText());
}

}  // namespace zk
