#include "ui/qt/GridRender.h"

#include <QHeaderView>
#include <QProgressBar>
#include <QTableWidget>

#include "ui/qt/QtPlatform.h"

namespace zk {

void RenderGrid(QTableWidget* grid, const std::vector<std::string>& titles,
                const std::vector<std::vector<std::string>>& rows) {
    const int columns = static_cast<int>(titles.size());
    if (grid->columnCount() != columns) grid->setColumnCount(columns);
    for (int c = 0; c < columns; ++c) {
        const QString title = DisplayText(titles[static_cast<std::size_t>(c)]);
        QTableWidgetItem* header = grid->horizontalHeaderItem(c);
        if (header == nullptr || header->text() != title)
            grid->setHorizontalHeaderItem(c, new QTableWidgetItem(title));
    }
    const int count = static_cast<int>(rows.size());
    if (grid->rowCount() != count) grid->setRowCount(count);
    bool changed = false;
    for (int r = 0; r < count; ++r) {
        const auto& row = rows[static_cast<std::size_t>(r)];
        for (int c = 0; c < columns; ++c) {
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
    if (changed) grid->resizeColumnsToContents();
}

void RenderGridRow(QTableWidget* grid, int row) {
    if (row < 0 || row >= grid->rowCount()) {
        if (!grid->selectedItems().isEmpty()) grid->clearSelection();
        return;
    }
    if (grid->currentRow() != row) grid->selectRow(row);
}

void RenderProgress(QProgressBar* bar, int position, int maximum) {
    if (bar->maximum() != maximum) bar->setMaximum(maximum);
    if (bar->value() != position) bar->setValue(position);
}

void RenderEnabled(QWidget* widget, bool enabled) {
    if (widget->isEnabled() != enabled) widget->setEnabled(enabled);
}

}  // namespace zk
