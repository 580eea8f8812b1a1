/*
 * Runs the traffic window. Its table model holds no rows itself: it asks the logic for each
 * visible cell, and learns of new rows only when RenderRows calls Update. Bind routes the filter
 * edit, the four combo boxes, the buttons and the timer to logic handlers through Run, asking for
 * a file first where one is needed, while copying selected rows goes straight to the clipboard.
 * Render writes all captions and filters, then updates the rows and redraws the histogram.
 */
#include "ui/qt/TrafficDialog.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QHeaderView>
#include <QKeySequence>
#include <QPainter>
#include <QPixmap>
#include <QShortcut>
#include <algorithm>

#include "ui/qt/GridRender.h"
#include "ui/qt/QtPlatform.h"
#include "ui/qt/WidgetRender.h"
#include "ui_TrafficDialog.h"

namespace zk {

// A million rows cost nothing until shown: the model holds no copy of them.
class TrafficTableModel : public QAbstractTableModel {
public:
    explicit TrafficTableModel(const TrafficWindowLogic& logic) : logic_(logic) {}

    // rows_ is the count last announced through Update, not the logic's live count, so rows the
    // logic has added stay unseen until the next Update.
    int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : rows_; }
    int columnCount(const QModelIndex& parent) const override {
        return parent.isValid() ? 0 : static_cast<int>(logic_.State().ColumnTitles.size());
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (role != Qt::DisplayRole || !index.isValid()) return {};
        // Only display text is given; every other role gets an empty value.
        return DisplayText(logic_.CellText(static_cast<std::size_t>(index.row()),
                                           static_cast<std::size_t>(index.column())));
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (role != Qt::DisplayRole || orientation != Qt::Horizontal) return {};
        // Only horizontal headers have text; at() stays in range because columnCount reports
        // exactly as many sections as there are titles.
        return DisplayText(logic_.State().ColumnTitles.at(static_cast<std::size_t>(section)));
    }

    // Follows the logic's rows: appended rows inserted, anything else reset.
    void Update(bool reset) {
        // Row counts in Qt are int, so a larger count is clamped to INT32_MAX.
        const int now = static_cast<int>(std::min<std::size_t>(logic_.RowCount(), INT32_MAX));
        // Example: with 10 rows shown, a logic count of 15 inserts rows 10 to 14, while a count of
        // 8 or a reset request rebuilds the whole model; an equal count without reset does
        // nothing.
        if (reset || now < rows_) {
            beginResetModel();
            rows_ = now;
            endResetModel();
        } else if (now > rows_) {
            beginInsertRows({}, rows_, now - 1);
            rows_ = now;
            endInsertRows();
        }
    }

private:
    const TrafficWindowLogic& logic_;
    int rows_ = 0;
};

// model_ is declared after logic_, so it is built from a logic that already exists and is
// destroyed before that logic.
TrafficDialog::TrafficDialog(TData& record, QWidget* parent, const TraceRing* ring)
    : LogicDialog(parent),
      ui_(std::make_unique<Ui::TFormKomunikace>()),
      logic_(*this, record, ring),
      model_(std::make_unique<TrafficTableModel>(logic_)) {
    ui_->setupUi(this);
    AddStatusPanel(ui_->StatusBar1, "StatusPanel1");
    QTableView* table = ui_->TableView1;
    table->setModel(model_.get());
    // Fixed row heights of one font line plus 4 pixels spare the view from measuring each row,
    // which keeps very long tables cheap.
    table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table->verticalHeader()->setDefaultSectionSize(table->fontMetrics().height() + 4);
    table->verticalHeader()->hide();
    table->horizontalHeader()->setStretchLastSection(true);
    table->setAccessibleName(DisplayText("Výměny"));
    ui_->Grid1->setAccessibleName(DisplayText(logic_.State().StatisticsLabel));
    ui_->Histogram1->setAccessibleName(DisplayText(logic_.State().HistogramLabel));
    // Opening asks with an open dialog and both exports with a save dialog, using the title,
    // starting path and filter the logic gives for that question; tests put their own function
    // here.
    ChooseFile = [this](FileQuestion question) {
        const TrafficWindowLogic::FileQuestionText ask = logic_.QuestionText(question);
        return question == FileQuestion::Open
                   ? QFileDialog::getOpenFileName(this, DisplayText(ask.Title),
                                                  DisplayText(ask.Start), DisplayText(ask.Filter))
                   : QFileDialog::getSaveFileName(this, DisplayText(ask.Title),
                                                  DisplayText(ask.Start), DisplayText(ask.Filter));
    };
    Render();
    Bind();
}

TrafficDialog::~TrafficDialog() = default;

void TrafficDialog::Bind() {
    Ui::TFormKomunikace& ui = *ui_;
    BindText(ui.Edit1, logic_.Input().AddressFilter,
             [this] { Run([this] { logic_.FilterChange(); }); });
    // Each combo box writes its index into its input field through the member pointer, then runs
    // its own handler; three of them run FilterChange.
    const auto bindCombo = [this](QComboBox* combo, int TrafficWindowState::*field,
                                  void (TrafficWindowLogic::*handler)()) {
        connect(combo, &QComboBox::activated, this, [this, field, handler](int index) {
            logic_.Input().*field = index;
            Run([this, handler] { (logic_.*handler)(); });
        });
    };
    bindCombo(ui.ComboBox1, &TrafficWindowState::CommandIndex, &TrafficWindowLogic::FilterChange);
    bindCombo(ui.ComboBox2, &TrafficWindowState::StatusIndex, &TrafficWindowLogic::FilterChange);
    bindCombo(ui.ComboBox3, &TrafficWindowState::CallerIndex, &TrafficWindowLogic::FilterChange);
    bindCombo(ui.ComboBox4, &TrafficWindowState::StatisticsScope,
              &TrafficWindowLogic::StatisticsScopeChange);
    connect(ui.Button1, &QPushButton::clicked, this,
            [this] { Run([this] { logic_.PauseClick(); }); });
    connect(ui.CheckBox1, &QCheckBox::clicked, this,
            [this] { Run([this] { logic_.FollowClick(); }); });
    // Copying does not go through Run; the selected rows are sorted so the copied text follows
    // table order rather than the order in which they were selected.
    const auto copy = [this] {
        std::vector<std::size_t> rows;
        for (const QModelIndex& index : ui_->TableView1->selectionModel()->selectedRows())
            rows.push_back(static_cast<std::size_t>(index.row()));
        std::sort(rows.begin(), rows.end());
        QApplication::clipboard()->setText(DisplayText(logic_.CopyText(rows)));
    };
    connect(ui.Button2, &QPushButton::clicked, this, copy);
    // The platform's copy key runs the same copy as Button2; the shortcut belongs to the table and
    // is deleted with it.
    auto* copyKey = new QShortcut(QKeySequence::Copy, ui.TableView1);
    connect(copyKey, &QShortcut::activated, this, copy);
    // The file is asked for before Run; an empty answer leaves the input and the logic untouched.
    const auto bindFile = [this](QPushButton* button, FileQuestion question,
                                 void (TrafficWindowLogic::*handler)()) {
        connect(button, &QPushButton::clicked, this, [this, question, handler] {
            const QString file = ChooseFile ? ChooseFile(question) : QString();
            if (file.isEmpty()) return;
            logic_.Input().FileName = Utf8Of(file);
            Run([this, handler] { (logic_.*handler)(); });
        });
    };
    bindFile(ui.Button3, FileQuestion::ExportJson, &TrafficWindowLogic::ExportJsonClick);
    bindFile(ui.Button4, FileQuestion::ExportCsv, &TrafficWindowLogic::ExportCsvClick);
    bindFile(ui.Button5, FileQuestion::Open, &TrafficWindowLogic::OpenClick);
    connect(ui.Button6, &QPushButton::clicked, this,
            [this] { Run([this] { logic_.LiveClick(); }); });
    connect(ui.Button7, &QPushButton::clicked, this,
            [this] { Run([this] { logic_.CloseClick(); }); });
    connect(Timer1, &QTimer::timeout, this, [this] { Run([this] { logic_.Timer1Timer(); }); });
}

void TrafficDialog::FirstShow() { logic_.FormShow(); }

void TrafficDialog::RenderRows() {
    // TakeReset is called on every render, even when nothing else has changed.
    const bool reset = logic_.TakeReset();
    // When the count is unchanged and no reset is pending, nothing is done, so the table does not
    // scroll to the bottom on every render.
    if (!reset && logic_.RowCount() == rowsShown_) return;
    model_->Update(reset);
    // Example: 100 rows shown and 130 in the logic insert rows 100 to 129, record 130, then scroll
    // to the end if Follow is set.
    rowsShown_ = logic_.RowCount();
    if (logic_.State().Follow) ui_->TableView1->scrollToBottom();
}

void TrafficDialog::RenderHistogram() {
    const std::vector<std::uint64_t>& counts = logic_.State().HistogramCounts;
    QLabel* label = ui_->Histogram1;
    // The picture is at least 120 by 60 pixels, even when the label is smaller.
    const QSize size = label->size().expandedTo({120, 60});
    QPixmap pixmap(size);
    pixmap.fill(palette().color(QPalette::Base));
    QPainter painter(&pixmap);
    // top is at least 1, so an empty or all-zero histogram never divides by zero.
    const std::uint64_t top =
        counts.empty()
            ? 1
            : std::max<std::uint64_t>(1, *std::max_element(counts.begin(), counts.end()));
    // The bars end above a strip one text line plus 4 pixels high, which holds the range text.
    const int bottom = size.height() - painter.fontMetrics().height() - 4;
    const double width =
        counts.empty() ? 0.0
                       : static_cast<double>(size.width()) / static_cast<double>(counts.size());
    painter.setPen(Qt::NoPen);
    painter.setBrush(palette().color(QPalette::Highlight));
    for (std::size_t i = 0; i < counts.size(); ++i) {
        // Example: bottom 100, top 10 and a count of 5 give a bar 50 pixels high; with width 200
        // and 10 counts each bar is 20 pixels wide, drawn from 20i plus 1 with width 18.
        const int h = static_cast<int>(static_cast<double>(bottom) *
                                       static_cast<double>(counts[i]) / static_cast<double>(top));
        painter.drawRect(
            QRectF(width * static_cast<double>(i) + 1, bottom - h, std::max(width - 2, 1.0), h));
    }
    painter.setPen(palette().color(QPalette::Text));
    painter.drawText(QRect(0, bottom + 2, size.width(), size.height() - bottom - 2),
                     Qt::AlignCenter, DisplayText(logic_.State().HistogramRange));
    painter.end();
    label->setPixmap(pixmap);
    // The range text is also given as the label's accessible description, since the painted text
    // cannot be read out.
    label->setAccessibleDescription(DisplayText(logic_.State().HistogramRange));
}

void TrafficDialog::Render() {
    const TrafficWindowState& s = logic_.State();
    Ui::TFormKomunikace& ui = *ui_;
    setWindowTitle(DisplayText(s.Caption));
    RenderText(ui.Label1, s.AddressFilterLabel);
    RenderText(ui.Edit1, s.AddressFilter);
    RenderText(ui.Label2, s.CommandFilterLabel);
    RenderItems(ui.ComboBox1, s.CommandItems);
    RenderIndex(ui.ComboBox1, s.CommandIndex);
    RenderText(ui.Label3, s.StatusFilterLabel);
    RenderItems(ui.ComboBox2, s.StatusItems);
    RenderIndex(ui.ComboBox2, s.StatusIndex);
    RenderText(ui.Label4, s.CallerFilterLabel);
    RenderItems(ui.ComboBox3, s.CallerItems);
    RenderIndex(ui.ComboBox3, s.CallerIndex);
    RenderText(ui.Button1, s.PauseCaption);
    RenderText(ui.CheckBox1, s.FollowCaption);
    // setChecked raises no clicked signal, so rendering never calls FollowClick.
    ui.CheckBox1->setChecked(s.Follow);
    RenderText(ui.Label5, s.StatisticsLabel);
    RenderItems(ui.ComboBox4, s.StatisticsScopes);
    RenderIndex(ui.ComboBox4, s.StatisticsScope);
    RenderText(ui.Label6, s.HistogramLabel);
    RenderGrid(ui.Grid1, s.StatisticsTitles, s.StatisticsRows);
    RenderText(ui.Button2, s.CopyCaption);
    RenderText(ui.Button3, s.ExportJsonCaption);
    RenderText(ui.Button4, s.ExportCsvCaption);
    RenderText(ui.Button5, s.OpenCaption);
    RenderText(ui.Button6, s.LiveCaption);
    RenderEnabled(ui.Button6, s.LiveEnabled);
    RenderText(ui.Button7, s.CloseCaption);
    // Rows and histogram come last, after every caption and filter has been written.
    RenderRows();
    RenderHistogram();
}

}  // namespace zk
