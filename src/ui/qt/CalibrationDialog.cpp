/*
 * Qt view of the calibration window: it connects the edit, the combo boxes, five buttons and the
 * timer to CalibrationWindowLogic, and Render copies the logic's State into the widgets. The logic
 * opens the calibration record window through an opener installed here, which runs a modal
 * CalibrationRecordDialog on the same record, preselected with the chosen input and range. The log
 * memo is updated step by step by counting the lines it already shows.
 */
#include "ui/qt/CalibrationDialog.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStatusBar>

#include "ui/qt/CalibrationRecordDialog.h"
#include "ui/qt/QtPlatform.h"
#include "ui/qt/WidgetRender.h"
#include "ui_CalibrationDialog.h"

namespace zk {

CalibrationDialog::CalibrationDialog(TData& record, QWidget* parent)
    : LogicDialog(parent), ui_(std::make_unique<Ui::TForm6>()), logic_(*this, &record) {
    ui_->setupUi(this);
    // The dialog lives on the stack and exec blocks until it closes, so the opener returns only
    // after the record window is gone; record is captured by reference and must outlive this
    // window.
    logic_.SetRecordWindowOpener([this, &record](unsigned input, unsigned rangeCode) {
        CalibrationRecordDialog dialog(record, this);
        dialog.Preselect(input, rangeCode);
        dialog.exec();
    });
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    QLabel* panel = AddStatusPanel(ui_->StatusBar1);
    panel->setFrameShape(QFrame::Panel);
    panel->setFrameShadow(QFrame::Sunken);
    // Render runs before Bind, so the widgets are filled from the initial state before any of
    // their signals is connected.
    Render();
    Bind();
}

CalibrationDialog::~CalibrationDialog() = default;

void CalibrationDialog::FirstShow() { CenterOnScreen(); }

void CalibrationDialog::Bind() {
    Ui::TForm6& ui = *ui_;
    CalibrationWindowState& input = logic_.Input();
    BindText(ui.Edit2, input.Edit2Text);
    connect(ui.ComboBox2, &QComboBox::activated, this,
            [&input](int index) { input.ComboBox2Index = index; });
    connect(ui.ComboBox1, &QComboBox::activated, this,
            [&input](int index) { input.ComboBox1Index = index; });
    connect(ui.Button1, &QPushButton::clicked, this,
            [this] { Run([this] { logic_.Button1Click(); }); });
    connect(ui.Button2, &QPushButton::clicked, this,
            [this] { Run([this] { logic_.Button2Click(); }); });
    connect(ui.Button4, &QPushButton::clicked, this,
            [this] { Run([this] { logic_.Button4Click(); }); });
    connect(ui.Button3, &QPushButton::clicked, this,
            [this] { Run([this] { logic_.Button3Click(); }); });
    connect(ui.Button5, &QPushButton::clicked, this,
            [this] { Run([this] { logic_.Button5Click(); }); });
    connect(Timer1, &QTimer::timeout, this, [this] { Run([this] { logic_.Timer1Timer(); }); });
}

void CalibrationDialog::Render() {
    const CalibrationWindowState& s = logic_.State();
    Ui::TForm6& ui = *ui_;
    setWindowTitle(DisplayText(s.Caption));
    RenderText(ui.Label1, s.Label1Caption);
    RenderItems(ui.ComboBox2, s.ComboBox2Items);
    RenderIndex(ui.ComboBox2, s.ComboBox2Index);
    RenderText(ui.Label5, s.Label5Caption);
    RenderItems(ui.ComboBox1, s.ComboBox1Items);
    RenderIndex(ui.ComboBox1, s.ComboBox1Index);
    RenderText(ui.Label2, s.Label2Caption);
    RenderText(ui.Edit2, s.Edit2Text);
    RenderText(ui.Label4, s.Label4Caption);
    RenderText(ui.Edit3, s.Edit3Text);
    RenderText(ui.Label3, s.Label3Caption);
    const std::vector<std::string>& lines = s.Memo1Lines;
    if (lines.size() < memoLines_) {
        ui.Memo1->clear();
        memoLines_ = 0;
    }
    for (; memoLines_ < lines.size(); ++memoLines_)
        ui.Memo1->appendPlainText(DisplayText(lines[memoLines_]));
    RenderText(ui.Button1, s.Button1Caption);
    RenderText(ui.Button2, s.Button2Caption);
    RenderText(ui.Button4, s.Button4Caption);
    RenderText(ui.Button3, s.Button3Caption);
    RenderText(ui.Button5, s.Button5Caption);
    RenderText(StatusPanel(), logic_.StatusText());
}

}  // namespace zk
