/*
 * Runs the trend window, a non-modal dialog that can be maximized; its plot widget reads the logic
 * directly and reports clicks, zooms and pans back through Run. The channel list and the three
 * combo boxes get their items once in the constructor; after that Render changes only checks,
 * indices and texts. List checks and combo indices go into the logic's input with no handler run,
 * while the check box and the seven buttons run handlers. The logic calls back into this dialog
 * for file names, messages and the plot image, and FormClose runs from done and again from the
 * destructor.
 */
#include "ui/qt/TrendDialog.h"

#include <QFileDialog>
#include <QImage>
#include <QListWidget>
#include <QMessageBox>
#include <QPainter>

#include "ui/qt/QtPlatform.h"
#include "ui/qt/WidgetRender.h"
#include "ui_TrendDialog.h"

namespace zk {

TrendDialog::TrendDialog(TData* record, QWidget* parent, StoreLimits limits)
    : LogicDialog(parent),
      ui_(std::make_unique<Ui::TrendForm>()),
      logic_(*this, *this, record, limits) {
    ui_->setupUi(this);
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    setModal(false);
    AddStatusPanel(ui_->StatusBar1);
    ui_->Plot1->SetLogic(&logic_);
    ui_->Plot1->Clicked = [this](double f) { Run([&] { logic_.PlotClick(f); }); };
    ui_->Plot1->Zoomed = [this](double factor, double anchor) {
        Run([&] { logic_.PlotZoom(factor, anchor); });
    };
    ui_->Plot1->Panned = [this](double f) { Run([&] { logic_.PlotPan(f); }); };
    ui_->ReadoutLabel->setAccessibleDescription(QString::fromUtf8("Hodnoty u kurzoru"));
    ui_->ResolutionLabel->setAccessibleDescription(QString::fromUtf8("Rozlišení"));
    ui_->LogLabel->setAccessibleDescription(QString::fromUtf8("Záznam do souboru"));

    const TrendWindowState& s = logic_.State();
    // Every channel starts checkable and unchecked; Render then sets the checks held in the state.
    for (std::size_t i = 0; i < s.ListBox1Items.size(); ++i) {
        auto* row = new QListWidgetItem(DisplayText(s.ListBox1Items[i]), ui_->ListBox1);
        row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
        row->setCheckState(Qt::Unchecked);
    }
    RenderItems(ui_->ComboBox1, s.ComboBox1Items);
    RenderItems(ui_->ComboBox2, s.ComboBox2Items);
    RenderItems(ui_->ComboBox3, s.ComboBox3Items);

    // itemChanged is raised for any change to an item; only the check is kept, and a row beyond
    // the input vector is ignored.
    connect(ui_->ListBox1, &QListWidget::itemChanged, this, [this](QListWidgetItem* row) {
        const int i = ui_->ListBox1->row(row);
        if (i >= 0 && std::size_t(i) < logic_.Input().ListBox1Checked.size())
            logic_.Input().ListBox1Checked[std::size_t(i)] = row->checkState() == Qt::Checked;
    });
    // Each combo box writes its index straight into an input field held by reference, which lives
    // as long as logic_; no handler runs on a selection.
    const auto index = [this](QComboBox* box, int& field) {
        connect(box, &QComboBox::currentIndexChanged, this, [&field](int i) { field = i; });
    };
    index(ui_->ComboBox1, logic_.Input().ComboBox1Index);
    index(ui_->ComboBox2, logic_.Input().ComboBox2Index);
    index(ui_->ComboBox3, logic_.Input().ComboBox3Index);
    connect(ui_->CheckBox1, &QCheckBox::clicked, this, [this](bool checked) {
        logic_.Input().CheckBox1Checked = checked;
        Run([this] { logic_.CheckBox1Click(); });
    });
    const std::pair<QPushButton*, void (TrendWindowLogic::*)()> buttons[] = {
        {ui_->Button1, &TrendWindowLogic::Button1Click},
        {ui_->Button2, &TrendWindowLogic::Button2Click},
        {ui_->Button3, &TrendWindowLogic::Button3Click},
        {ui_->Button4, &TrendWindowLogic::Button4Click},
        {ui_->Button5, &TrendWindowLogic::Button5Click},
        {ui_->Button6, &TrendWindowLogic::Button6Click},
        {ui_->Button7, &TrendWindowLogic::Button7Click},
    };
    // The init-capture copies the handler, because a structured binding cannot be captured by a
    // lambda in C++17.
    for (const auto& [widget, handler] : buttons)
        connect(widget, &QPushButton::clicked, this,
                [this, handler = handler] { Run([&] { (logic_.*handler)(); }); });
    connect(Timer1, &QTimer::timeout, this, [this] { Run([this] { logic_.Timer1Timer(); }); });
    Render();
}

// FormClose also runs for a dialog destroyed without done; after done it runs a second time here.
TrendDialog::~TrendDialog() { logic_.FormClose(); }

void TrendDialog::FirstShow() { logic_.FormShow(); }

// Accept, reject and close all end in done, so FormClose runs before the dialog hides.
void TrendDialog::done(int result) {
    logic_.FormClose();
    LogicDialog::done(result);
}

void TrendDialog::Render() {
    const TrendWindowState& s = logic_.State();
    Ui::TrendForm& ui = *ui_;
    setWindowTitle(DisplayText(s.Caption));
    RenderText(ui.Label1, s.Label1Caption);
    {
        // The blocker keeps Render's check changes from reaching the itemChanged handler; only
        // rows whose check differs are touched, and rows beyond the state vector end unchecked.
        const QSignalBlocker blocker(ui.ListBox1);
        for (int i = 0; i < ui.ListBox1->count(); ++i) {
            const bool checked =
                std::size_t(i) < s.ListBox1Checked.size() && s.ListBox1Checked[std::size_t(i)];
            QListWidgetItem* row = ui.ListBox1->item(i);
            if ((row->checkState() == Qt::Checked) != checked)
                row->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
        }
    }
    ui.ListBox1->setEnabled(s.ListBox1Enabled);
    RenderText(ui.Label2, s.Label2Caption);
    RenderIndex(ui.ComboBox1, s.ComboBox1Index);
    ui.ComboBox1->setEnabled(s.ComboBox1Enabled);
    RenderText(ui.Button1, s.Button1Caption);
    RenderText(ui.Label3, s.Label3Caption);
    RenderIndex(ui.ComboBox2, s.ComboBox2Index);
    RenderText(ui.Label4, s.Label4Caption);
    RenderIndex(ui.ComboBox3, s.ComboBox3Index);
    RenderText(ui.Button2, s.Button2Caption);
    ui.Button2->setEnabled(s.Button2Enabled);
    RenderText(ui.Button3, s.Button3Caption);
    RenderText(ui.Button4, s.Button4Caption);
    ui.Button3->setEnabled(s.ExportEnabled);
    ui.Button4->setEnabled(s.ExportEnabled);
    RenderText(ui.CheckBox1, s.CheckBox1Caption);
    ui.CheckBox1->setChecked(s.CheckBox1Checked);
    RenderText(ui.Button5, s.Button5Caption);
    RenderText(ui.Button6, s.Button6Caption);
    RenderText(ui.Button7, s.Button7Caption);
    RenderText(ui.ResolutionLabel, s.ResolutionText);
    RenderText(ui.CursorLabel, s.CursorText);
    std::string readout;
    // Lines are joined with a newline between them and none at the end: lines a and b give "a\nb".
    for (const std::string& line : s.ReadoutLines) readout += (readout.empty() ? "" : "\n") + line;
    RenderText(ui.ReadoutLabel, readout);
    RenderText(ui.LogLabel, s.LogText);
    RenderText(StatusPanel(), logic_.StatusText());
}

std::optional<std::string> TrendDialog::AskSaveFileName(const std::string& title,
                                                        const std::string& suggested,
                                                        const std::string& filter) {
    // A replacement function gets only the title; without one a save dialog asks, and an empty
    // answer (cancelled) gives no name.
    if (ChooseFile) return ChooseFile(title);
    const QString name = QFileDialog::getSaveFileName(this, DisplayText(title),
                                                      DisplayText(suggested), DisplayText(filter));
    if (name.isEmpty()) return std::nullopt;
    return Utf8Of(name);
}

void TrendDialog::ShowMessage(const std::string& text) {
    QMessageBox::warning(this, windowTitle(), DisplayText(text));
}

QImage TrendDialog::PlotImage() {
    QImage image(ui_->Plot1->size(), QImage::Format_RGB32);
    // The white fill shows through wherever the plot paints nothing.
    image.fill(Qt::white);
    ui_->Plot1->render(&image);
    return image;
}

bool TrendDialog::SavePlotImage(const std::string& path, std::string& reason) {
    // reason is written only when saving fails; on success it is left as it was.
    if (PlotImage().save(QString::fromStdString(path), "PNG")) return true;
    reason = "obrázek nelze uložit";
    return false;
}

// update schedules a repaint for the event loop rather than painting at once.
void TrendDialog::RepaintPlot() { ui_->Plot1->update(); }

}  // namespace zk
