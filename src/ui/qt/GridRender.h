#pragma once

#include <string>
#include <vector>

class QProgressBar;
class QTableWidget;
class QWidget;

namespace zk {

// Puts a table of texts into a table widget (column titles and rows), only
// when it differs from what the widget shows, so a render between two
// exchanges costs nothing when the table has not changed. The columns fit
// their titles and contents, and the last one reaches the table's edge.
void RenderGrid(QTableWidget* grid, const std::vector<std::string>& titles,
                const std::vector<std::vector<std::string>>& rows);
// -1 selects no row.
void RenderGridRow(QTableWidget* grid, int row);
void RenderProgress(QProgressBar* bar, int position, int maximum);
void RenderEnabled(QWidget* widget, bool enabled);

}  // namespace zk
