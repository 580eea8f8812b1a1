/*
 * Runs the module search window: Bind copies every edit, combo choice, grid selection and chosen
 * export file into the logic's input and then calls a logic handler through Run, while Render
 * copies the logic's whole state back into every widget. The constructor sets up the form and
 * status panel, renders once and only then binds, so filling the widgets the first time reaches no
 * handler. A close request stops a running search before the dialog itself closes.
 */
#include "ui/qt/ModuleScanDialog.h"

#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QSignalBlocker>
#include <QStatusBar>

#include "ui/qt/GridRender.h"
#include "ui/qt/QtPlatform.h"
#include "ui/qt/WidgetRender.h"
#include "ui_ModuleScanDialog.h"

namespace zk {

ModuleScanDialog::ModuleScanDialog(TData& record, QWidget* parent)
    : LogicDialog(parent), ui_(std::make_unique<Ui::TFormVyhledani>()), logic_(*this, record) {
    ui_->setupUi(this);
    AddStatusPanel(ui_->StatusBar1, "StatusPanel1");
    // By default a save dialog opens at moduly.csv in the home folder, and cancelling it gives an
    // empty string; tests put their own function here.
    ChooseExportFile = [this] {
        return QFileDialog::getSaveFileName(
            this, "Export tabulky", QDir::homePath() + "/moduly.csv", "Tabulka CSV (*.csv)");
    };
    Render();
    Bind();
}

ModuleScanDialog::~ModuleScanDialog() = default;

void ModuleScanDialog::Bind() {
    Ui::TFormVyhledani& ui = *ui_;
    // Both edits work alike: the text goes into its own input field through the pointer, then
    // RangeChange runs.
    for (auto [edit, field] : {std::pair{ui.Edit1, &logic_.Input().Edit1Text},
                               std::pair{ui.Edit2, &logic_.Input().Edit2Text}})
        BindText(edit, *field, [this] { Run([this] { logic_.RangeChange(); }); });
    // activated is raised only by a user's choice, not by Render setting the index, so rendering
    // never calls RangeChange again.
    connect(ui.ComboBox1, &QComboBox::activated, this, [this](int index) {
        logic_.Input().ComboBox1Index = index;
        Run([this] { logic_.RangeChange(); });
    });
    // Only the first argument of currentCellChanged, the new current row, is taken; it is -1 when
    // no cell is current.
    connect(ui.Grid1, &QTableWidget::currentCellChanged, this, [this](int row) {
        logic_.Input().GridRow = row;
        Run([this] { logic_.GridSelect(); });
    });
    connect(ui.Button1, &QPushButton::clicked, this,
            [this] { Run([this] { logic_.Button1Click(); }); });
    connect(ui.Button2, &QPushButton::clicked, this,
            [this] { Run([this] { logic_.Button2Click(); }); });
    connect(ui.Button3, &QPushButton::clicked, this,
            [this] { Run([this] { logic_.Button3Click(); }); });
    // The file is asked for before Run; an empty name (cancelled) leaves both the input and the
    // logic untouched.
    connect(ui.Button4, &QPushButton::clicked, this, [this] {
        const QString file = ChooseExportFile ? ChooseExportFile() : QString();
        if (file.isEmpty()) return;
        logic_.Input().ExportFile = Utf8Of(file);
        Run([this] { logic_.Button4Click(); });
    });
    connect(ui.Button5, &QPushButton::clicked, this,
            [this] { Run([this] { logic_.Button5Click(); }); });
}

void ModuleScanDialog::FirstShow() { logic_.FormShow(); }

// Esc and the close box both end here, so Stop runs before the base class closes the dialog.
void ModuleScanDialog::reject() {
    logic_.Stop();
    LogicDialog::reject();
}

void ModuleScanDialog::Render() {
    const ModuleScanWindowState& s = logic_.State();
    Ui::TFormVyhledani& ui = *ui_;
    setWindowTitle(DisplayText(s.Caption));
    RenderText(ui.Label1, s.Label1Caption);
    RenderText(ui.Panel1, s.InterfaceText);
    RenderText(ui.Label2, s.Label2Caption);
    RenderText(ui.Edit1, s.Edit1Text);
    RenderText(ui.Label3, s.Label3Caption);
    RenderText(ui.Edit2, s.Edit2Text);
    RenderText(ui.Label4, s.Label4Caption);
    RenderItems(ui.ComboBox1, s.ComboBox1Items);
    RenderIndex(ui.ComboBox1, s.ComboBox1Index);
    // The combo box is usable only while both its own flag and Edit1Enabled hold; Edit2 follows
    // Edit1Enabled as well.
    RenderEnabled(ui.ComboBox1, s.ComboBox1Enabled && s.Edit1Enabled);
    RenderEnabled(ui.Edit1, s.Edit1Enabled);
    RenderEnabled(ui.Edit2, s.Edit1Enabled);
    RenderText(ui.Label5, s.DurationText);
    RenderGrid(ui.Grid1, s.GridTitles, s.GridRows);
    {
        // Setting the current row would raise currentCellChanged and rerun GridSelect; the blocker
        // holds signals back until the end of this block.
        const QSignalBlocker quiet(ui.Grid1);
        RenderGridRow(ui.Grid1, s.GridRow);
    }
    RenderProgress(ui.ProgressBar1, s.ProgressPosition, s.ProgressMax);
    RenderText(ui.Label6, s.TimeLeftText);
    // Caption and enabled flag for each button; Button5 is always enabled.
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
}

}  // namespace zk
