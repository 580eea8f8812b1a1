/*
 * Renders table texts, progress bars and enabled states into Qt widgets, writing to a widget only
 * when its value differs. RenderGrid compares the titles, the counts and each cell. Only when
 * something changed does it ask the table's ColumnFitter, created on first need as a named child
 * of the table, to size the columns to their contents. The fitter then watches the viewport and,
 * on each resize, stretches the last column to the edge without shrinking it below its content
 * width.
 */
#include "ui/qt/GridRender.h"

#include <QEvent>
#include <QHeaderView>
#include <QProgressBar>
#include <QTableWidget>
#include <algorithm>
#include <vector>

#include "ui/qt/QtPlatform.h"

namespace zk {
namespace {

constexpr const char* kFitterName = "ColumnFitter";

// Keeps a table's columns fitted: each as wide as its title and contents and
// a character more, the last one widened to the table's edge, again whenever
// the visible width changes (the window resized, a scroll bar shown).
class ColumnFitter : public QObject {
public:
    // As a child of the table, the fitter is deleted with it; it filters the viewport's events to
    // learn of resizes.
    explicit ColumnFitter(QTableWidget* grid) : QObject(grid), grid_(grid) {
        setObjectName(kFitterName);
        grid->viewport()->installEventFilter(this);
    }

    void FitToContents() {
        grid_->resizeColumnsToContents();
        QHeaderView* header = grid_->horizontalHeader();
        const int room = grid_->fontMetrics().averageCharWidth();
        contentWidths_.clear();
        for (int c = 0; c < header->count(); ++c) {
            // contentWidths_ keeps each column's fitted width plus one average character;
            // FillWidth never makes the last column narrower than this.
            contentWidths_.push_back(header->sectionSize(c) + room);
            header->resizeSection(c, contentWidths_.back());
        }
        FillWidth();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The event is passed on, not consumed, so the viewport still handles its own resize.
        if (event->type() == QEvent::Resize) FillWidth();
        return QObject::eventFilter(watched, event);
    }

private:
    void FillWidth() {
        QHeaderView* header = grid_->horizontalHeader();
        const int last = header->count() - 1;
        // Nothing is done when there are no columns, or when the last column has no recorded width
        // yet.
        if (last < 0 || last >= static_cast<int>(contentWidths_.size())) return;
        int others = 0;
        for (int c = 0; c < last; ++c) others += header->sectionSize(c);
        // Example: with a viewport of 500, earlier columns of 100 and 150 and a last content width
        // of 80, the last column becomes max(80, 250) = 250; with a viewport of 300 it stays 80
        // and the table scrolls.
        const int width = std::max(contentWidths_[static_cast<std::size_t>(last)],
                                   grid_->viewport()->width() - others);
        if (header->sectionSize(last) != width) header->resizeSection(last, width);
    }

    QTableWidget* grid_;
    std::vector<int> contentWidths_;
};

// Returns the table's existing fitter or makes one, so a table keeps one fitter across renders.
ColumnFitter& FitterOf(QTableWidget* grid) {
    // Only this file names a child so.
    if (auto* fitter = grid->findChild<QObject*>(kFitterName, Qt::FindDirectChildrenOnly))
        return *static_cast<ColumnFitter*>(fitter);
    return *new ColumnFitter(grid);
}

}  // namespace

void RenderGrid(QTableWidget* grid, const std::vector<std::string>& titles,
                const std::vector<std::vector<std::string>>& rows) {
    bool changed = false;
    const int columns = static_cast<int>(titles.size());
    if (grid->columnCount() != columns) {
        grid->setColumnCount(columns);
        changed = true;
    }
    for (int c = 0; c < columns; ++c) {
        const QString title = DisplayText(titles[static_cast<std::size_t>(c)]);
        QTableWidgetItem* header = grid->horizontalHeaderItem(c);
        if (header == nullptr || header->text() != title) {
            grid->setHorizontalHeaderItem(c, new QTableWidgetItem(title));
            changed = true;
        }
    }
    const int count = static_cast<int>(rows.size());
    if (grid->rowCount() != count) {
        grid->setRowCount(count);
        changed = true;
    }
    for (int r = 0; r < count; ++r) {
        const auto& row = rows[static_cast<std::size_t>(r)];
        for (int c = 0; c < columns; ++c) {
            // A row shorter than the titles shows empty cells for the missing columns; cells
            // beyond the titles are not shown.
            const QString text = c < static_cast<int>(row.size())
                                     ? DisplayText(row[static_cast<std::size_t>(c)])
                                     : QString();
            QTableWidgetItem* item = grid->item(r, c);
            if (item == nullptr) {
                item = new QTableWidgetItem;
                item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
                grid->setItem(r, c, item);
            }
            if (item->text() != text) {
                item->setText(text);
                changed = true;
            }
        }
    }
    if (changed) FitterOf(grid).FitToContents();
}

void RenderGridRow(QTableWidget* grid, int row) {
    if (row < 0 || row >= grid->rowCount()) {
        if (!grid->selectedItems().isEmpty()) grid->clearSelection();
        return;
    }
    if (grid->currentRow() != row) grid->selectRow(row);
}

void RenderProgress(QProgressBar* bar, int position, int maximum) {
    // The maximum is set first because QProgressBar ignores a value outside its range: going from
    // maximum 10 to maximum 100 with position 50 works only in this order.
    if (bar->maximum() != maximum) bar->setMaximum(maximum);
    if (bar->value() != position) bar->setValue(position);
}

void RenderEnabled(QWidget* widget, bool enabled) {
    if (widget->isEnabled() != enabled) widget->setEnabled(enabled);
}

}  // namespace zk
