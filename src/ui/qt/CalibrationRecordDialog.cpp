/*
 * Qt view of the calibration record window, driven by CalibrationRecordWindowLogic over the shared
 * record. The constructor installs a certificate writer that passes the saved record, hash and
 * path to WriteCalibrationCertificate, then renders the initial state and binds the widgets.
 * Edits, combo picks, buttons and the timer feed the logic through Input and Run, and Render
 * pushes State back into the labels, edits, both grids, the memo and the buttons. Preselect,
 * FirstShow and done pass window events on to the logic.
 */
#include "ui/qt/CalibrationRecordDialog.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QTableWidget>

#include "certificate/CalibrationCertificate.h"
#include "ui/qt/GridRender.h"
#include "ui/qt/QtPlatform.h"
#include "ui/qt/WidgetRender.h"
#include "ui_CalibrationRecordDialog.h"

namespace zk {

CalibrationRecordDialog::CalibrationRecordDialog(TData& record, QWidget* parent)
    : LogicDialog(parent), ui_(std::make_unique<Ui::TFormProtokol>()), logic_(*this, record) {
    ui_->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    QLabel* panel = AddStatusPanel(ui_->StatusBar1);
    panel->setFrameShape(QFrame::Panel);
    panel->setFrameShadow(QFrame::Sunken);
    logic_.SetCertificateWriter([](const CalibrationRecord& saved, const std::string& hash,
                                   const std::string& path, std::string& error) {
        return WriteCalibrationCertificate(saved, hash, path, false, error);
    });
    Render();
    Bind();
}

CalibrationRecordDialog::~CalibrationRecordDialog() = default;

void CalibrationRecordDialog::Preselect(unsigned input, unsigned rangeCode) {
    // Render follows at once because the window is preselected before exec shows it, and the
    // widgets must already show the chosen input and range.
    logic_.Preselect(input, rangeCode);
    Render();
}

void CalibrationRecordDialog::FirstShow() {
    logic_.FormShow();
    CenterOnScreen();
}

void CalibrationRecordDialog::done(int result) {
    // accept and reject both end in done, so FormClose runs for either before the base class
    // finishes closing.
    logic_.FormClose();
    LogicDialog::done(result);
}

void CalibrationRecordDialog::Bind() {
    Ui::TFormProtokol& ui = *ui_;
    CalibrationRecordWindowState& input = logic_.Input();
    // Pairs each plain edit with the Input string it writes; Edit1 and Edit12 are bound separately
    // because a change to them also runs a logic handler.
    const std::pair<QLineEdit*, std::string*> fields[] = {
        {ui.Edit2, &input.Edit2Text},   {ui.Edit3, &input.Edit3Text},
        {ui.Edit4, &input.Edit4Text},   {ui.Edit5, &input.Edit5Text},
        {ui.Edit6, &input.Edit6Text},   {ui.Edit7, &input.Edit7Text},
        {ui.Edit8, &input.Edit8Text},   {ui.Edit9, &input.Edit9Text},
        {ui.Edit10, &input.Edit10Text}, {ui.Edit11, &input.Edit11Text},
        {ui.Edit13, &input.Edit13Text}, {ui.Edit14, &input.Edit14Text},
        {ui.Edit15, &input.Edit15Text}, {ui.Edit16, &input.Edit16Text},
        {ui.Edit17, &input.Edit17Text},
    };
    for (const auto& [edit, field] : fields) BindText(edit, *field);
    BindText(ui.Edit1, input.Edit1Text, [this] { Run([this] { logic_.Edit1Change(); }); });
    BindText(ui.Edit12, input.Edit12Text, [this] { Run([this] { logic_.Edit12Change(); }); });
    // The index is stored in Input before ComboBox1Change runs, so the handler sees the user's
    // pick.
    connect(ui.ComboBox1, &QComboBox::activated, this, [this](int index) {
        logic_.Input().ComboBox1Index = index;
        Run([this] { logic_.ComboBox1Change(); });
    });
    connect(ui.ComboBox2, &QComboBox::activated, this, [this](int index) {
        logic_.Input().ComboBox2Index = index;
        Run([this] { logic_.ComboBox2Change(); });
    });
    const std::pair<QPushButton*, void (CalibrationRecordWindowLogic::*)()> buttons[] = {
        {ui.Button1, &CalibrationRecordWindowLogic::Button1Click},
        {ui.Button2, &CalibrationRecordWindowLogic::Button2Click},
        {ui.Button3, &CalibrationRecordWindowLogic::Button3Click},
        {ui.Button4, &CalibrationRecordWindowLogic::Button4Click},
        {ui.Button5, &CalibrationRecordWindowLogic::Button5Click},
    };
    for (const auto& [button, handler] : buttons)
        connect(button, &QPushButton::clicked, this,
                [this, handler = handler] { Run([this, handler] { (logic_.*handler)(); }); });
    connect(Timer1, &QTimer::timeout, this, [this] { Run([this] { logic_.Timer1Timer(); }); });
}

void CalibrationRecordDialog::Render() {
    const CalibrationRecordWindowState& s = logic_.State();
    Ui::TFormProtokol& ui = *ui_;
    setWindowTitle(DisplayText(s.Caption));
    if (ui.GroupBox1->title() != DisplayText(s.GroupBox1Caption))
        ui.GroupBox1->setTitle(DisplayText(s.GroupBox1Caption));
    if (ui.GroupBox2->title() != DisplayText(s.GroupBox2Caption))
        ui.GroupBox2->setTitle(DisplayText(s.GroupBox2Caption));
    RenderItems(ui.ComboBox1, s.ComboBox1Items);
    RenderIndex(ui.ComboBox1, s.ComboBox1Index);
    RenderItems(ui.ComboBox2, s.ComboBox2Items);
    RenderIndex(ui.ComboBox2, s.ComboBox2Index);
    const std::pair<QLabel*, const std::string*> labels[] = {
        {ui.Label1, &s.Label1Caption},   {ui.Label2, &s.Label2Caption},
        {ui.Label3, &s.Label3Caption},   {ui.Label4, &s.Label4Caption},
        {ui.Label5, &s.Label5Caption},   {ui.Label6, &s.Label6Caption},
        {ui.Label7, &s.Label7Caption},   {ui.Label8, &s.Label8Caption},
        {ui.Label9, &s.Label9Caption},   {ui.Label10, &s.Label10Caption},
        {ui.Label11, &s.Label11Caption}, {ui.Label12, &s.Label12Caption},
        {ui.Label13, &s.Label13Caption}, {ui.Label14, &s.Label14Caption},
        {ui.Label15, &s.Label15Caption}, {ui.Label16, &s.Label16Text},
        {ui.Label17, &s.Label17Caption}, {ui.Label18, &s.Label18Caption},
        {ui.Label19, &s.Label19Caption}, {ui.Label20, &s.Label20Caption},
        {ui.Label21, &s.Label21Caption}, {ui.Label22, &s.Label22Caption},
        {ui.Label23, &s.Label23Caption}, {ui.Label24, &s.Label24Caption},
    };
    for (const auto& [label, text] : labels) RenderText(label, *text);
    // Label16 is the only label whose visibility comes from State, and its text comes from
    // Label16Text, not a caption.
    RenderVisible(ui.Label16, s.Label16Visible);
    const std::pair<QLineEdit*, const std::string*> edits[] = {
        {ui.Edit1, &s.Edit1Text},   {ui.Edit2, &s.Edit2Text},   {ui.Edit3, &s.Edit3Text},
        {ui.Edit4, &s.Edit4Text},   {ui.Edit5, &s.Edit5Text},   {ui.Edit6, &s.Edit6Text},
        {ui.Edit7, &s.Edit7Text},   {ui.Edit8, &s.Edit8Text},   {ui.Edit9, &s.Edit9Text},
        {ui.Edit10, &s.Edit10Text}, {ui.Edit11, &s.Edit11Text}, {ui.Edit12, &s.Edit12Text},
        {ui.Edit13, &s.Edit13Text}, {ui.Edit14, &s.Edit14Text}, {ui.Edit15, &s.Edit15Text},
        {ui.Edit16, &s.Edit16Text}, {ui.Edit17, &s.Edit17Text}, {ui.Edit18, &s.Edit18Text},
    };
    for (const auto& [edit, text] : edits) RenderText(edit, *text);
    RenderEnabled(ui.GroupBox1, s.SetupEnabled);
    RenderEnabled(ui.GroupBox2, s.SetupEnabled);
    // Once a step waits, the cursor is where the applied value is typed, and
    // Enter confirms it.
    const bool steps = !ui.Edit17->isEnabled() && s.Button2Enabled;
    // Because isEnabled is read before this call, focus moves only on the render where Edit17 goes
    // from disabled to enabled; later renders leave focus where the user put it.
    RenderEnabled(ui.Edit17, s.Button2Enabled);
    if (steps) ui.Edit17->setFocus();

    const std::vector<std::string>& lines = s.Memo1Lines;
    // Same step-by-step memo update as the calibration window: clear and refill when the log got
    // shorter, otherwise append only the lines past memoLines_.
    if (lines.size() < memoLines_) {
        ui.Memo1->clear();
        memoLines_ = 0;
    }
    for (; memoLines_ < lines.size(); ++memoLines_)
        ui.Memo1->appendPlainText(DisplayText(lines[memoLines_]));

    // A table takes no name from its caption's buddy.
    for (const auto& [grid, caption] : {std::pair{ui.Grid1, ui.Label23}, {ui.Grid2, ui.Label24}})
        if (grid->accessibleName() != caption->text()) grid->setAccessibleName(caption->text());
    // The grids' accessible names above come from Label23 and Label24 after this Render has set
    // their text, so the names follow caption changes.
    RenderGrid(ui.Grid1, s.Grid1Titles, s.Grid1Rows);
    RenderGrid(ui.Grid2, s.Grid2Titles, s.Grid2Rows);

    // Button5 is always enabled; the other four take their enabled flag from State.
    const std::pair<QPushButton*, std::pair<const std::string*, bool>> buttons[] = {
        {ui.Button1, {&s.Button1Caption, s.Button1Enabled}},
        {ui.Button2, {&s.Button2Caption, s.Button2Enabled}},
        {ui.Button3, {&s.Button3Caption, s.Button3Enabled}},
        {ui.Button4, {&s.Button4Caption, s.Button4Enabled}},
        {ui.Button5, {&s.Button5Caption, true}},
    };
    for (const auto& [button, look] : buttons) {
        RenderText(button, *look.first);
        RenderEnabled(button, look.second);
    }
    // The status panel shows the logic's status line, which its handlers set through
    // ShowStatusLine.
    RenderText(StatusPanel(), logic_.StatusText());
}

}  // namespace zk
