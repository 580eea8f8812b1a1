/*
 * Shows the configuration-backup window and passes its events to ConfigBackupWindowLogic, which
 * holds the state. The constructor builds the form, adds the status panel, sets a default file
 * chooser, renders once and then binds the widgets. Each event writes its input into the logic's
 * Input() and runs the matching handler through Run, which renders the whole state again
 * afterwards, so Render is where widgets take the logic's values. The file buttons ask for one or
 * two file names before their handler runs, and a cancelled question leaves the handler unrun.
 */
#include "ui/qt/ConfigBackupDialog.h"

#include <QFileDialog>
#include <QLabel>
#include <QStatusBar>

#include "ui/qt/GridRender.h"
#include "ui/qt/QtPlatform.h"
#include "ui/qt/WidgetRender.h"
#include "ui_ConfigBackupDialog.h"

namespace zk {

ConfigBackupDialog::ConfigBackupDialog(TData& record, QWidget* parent)
    : LogicDialog(parent), ui_(std::make_unique<Ui::TFormZaloha>()), logic_(*this, record) {
    ui_->setupUi(this);
    AddStatusPanel(ui_->StatusBar1, "StatusPanel1");
    // The default chooser takes the title, start path and filter from the logic and opens a save
    // or an open dialog as the question asks; QFileDialog returns an empty string when the user
    // cancels.
    ChooseFile = [this](FileQuestion question) {
        const ConfigBackupWindowLogic::FileQuestionText ask = logic_.QuestionText(question);
        const QString title = DisplayText(ask.Title);
        const QString start = DisplayText(ask.Start);
        const QString filter = DisplayText(ask.Filter);
        return ask.Save ? QFileDialog::getSaveFileName(this, title, start, filter)
                        : QFileDialog::getOpenFileName(this, title, start, filter);
    };
    Render();
    Bind();
}

ConfigBackupDialog::~ConfigBackupDialog() = default;

void ConfigBackupDialog::Bind() {
    Ui::TFormZaloha& ui = *ui_;
    // A file button asks for its files first; without them it does nothing.
    const auto bindFiles = [this](QPushButton* button, std::vector<FileQuestion> questions,
                                  void (ConfigBackupWindowLogic::*handler)()) {
        connect(button, &QPushButton::clicked, this, [this, questions, handler] {
            // The i-th answer goes to FileName1 or FileName2, so a button asks at most two
            // questions. For Button3 the first file lands in FileName1 and the second in
            // FileName2; a cancel on the second leaves FileName1 already written but runs no
            // handler.
            std::string* fields[] = {&logic_.Input().FileName1, &logic_.Input().FileName2};
            for (std::size_t i = 0; i < questions.size(); ++i) {
                const QString file = ChooseFile ? ChooseFile(questions[i]) : QString();
                if (file.isEmpty()) return;
                *fields[i] = Utf8Of(file);
            }
            Run([this, handler] { (logic_.*handler)(); });
        });
    };
    bindFiles(ui.Button1, {FileQuestion::SaveBackup}, &ConfigBackupWindowLogic::Button1Click);
    bindFiles(ui.Button2, {FileQuestion::OpenBackup}, &ConfigBackupWindowLogic::Button2Click);
    bindFiles(ui.Button3, {FileQuestion::OpenBackup, FileQuestion::OpenSecondBackup},
              &ConfigBackupWindowLogic::Button3Click);
    bindFiles(ui.Button4, {FileQuestion::OpenBackup}, &ConfigBackupWindowLogic::Button4Click);
    // clicked fires only on a user's click, not on the setChecked in Render, so rendering never
    // runs CheckBox1Click.
    connect(ui.CheckBox1, &QCheckBox::clicked, this, [this](bool checked) {
        logic_.Input().CheckBox1Checked = checked;
        Run([this] { logic_.CheckBox1Click(); });
    });
    connect(ui.Button5, &QPushButton::clicked, this,
            [this] { Run([this] { logic_.Button5Click(); }); });
    connect(ui.Button6, &QPushButton::clicked, this,
            [this] { Run([this] { logic_.Button6Click(); }); });
    connect(ui.Button7, &QPushButton::clicked, this,
            [this] { Run([this] { logic_.Button7Click(); }); });
}

void ConfigBackupDialog::FirstShow() { logic_.FormShow(); }

// Stop runs before the base reject, which may still keep the window open if the logic refuses the
// close.
void ConfigBackupDialog::reject() {
    logic_.Stop();
    LogicDialog::reject();
}

void ConfigBackupDialog::Render() {
    const ConfigBackupWindowState& s = logic_.State();
    Ui::TFormZaloha& ui = *ui_;
    setWindowTitle(DisplayText(s.Caption));
    RenderText(ui.Label1, s.Label1Caption);
    RenderText(ui.Panel1, s.ModuleText);
    RenderText(ui.CheckBox1, s.CheckBox1Caption);
    if (ui.CheckBox1->isChecked() != s.CheckBox1Checked)
        ui.CheckBox1->setChecked(s.CheckBox1Checked);
    RenderEnabled(ui.CheckBox1, s.Button1Enabled);
    RenderText(ui.Label2, s.Label2Caption);
    // A table takes no name from its caption's buddy.
    if (ui.Grid1->accessibleName() != ui.Label2->text())
        ui.Grid1->setAccessibleName(ui.Label2->text());
    RenderGrid(ui.Grid1, s.GridTitles, s.GridRows);
    RenderProgress(ui.ProgressBar1, s.ProgressPosition, s.ProgressMax);
    // Each button is paired with its caption and enabled flag; the check box and Buttons 1 to 4
    // all follow Button1Enabled, and Button7 is always enabled.
    const std::pair<QPushButton*, std::pair<const std::string*, bool>> buttons[] = {
        {ui.Button1, {&s.Button1Caption, s.Button1Enabled}},
        {ui.Button2, {&s.Button2Caption, s.Button1Enabled}},
        {ui.Button3, {&s.Button3Caption, s.Button1Enabled}},
        {ui.Button4, {&s.Button4Caption, s.Button1Enabled}},
        {ui.Button5, {&s.Button5Caption, s.Button5Enabled}},
        {ui.Button6, {&s.Button6Caption, s.Button6Enabled}},
        {ui.Button7, {&s.Button7Caption, true}},
    };
    for (const auto& [button, look] : buttons) {
        RenderText(button, *look.first);
        RenderEnabled(button, look.second);
    }
}

}  // namespace zk
