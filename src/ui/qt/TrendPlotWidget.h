#pragma once

#include <QWidget>
#include <cstdint>
#include <functional>
#include <optional>

#include "ui/TrendPlotModel.h"

namespace zk {

class TrendWindowLogic;

// Where the columns of a plot of `size` lie.
QRect TrendPlotArea(const QSize& size);

// Paints the plot into `size`: its panes, the error lane, the time axis
// (local time, through `utcOf`) and the cursor.
void PaintTrendPlot(QPainter& painter, const QSize& size, const TrendPlot& plot,
                    const std::function<std::int64_t(std::int64_t)>& utcOf,
                    std::optional<std::int64_t> cursor);

// The trend's plot, painted with QPainter from the logic's TrendPlot: each
// pixel column draws the lowest and highest value of its samples, so a
// single-sample spike stays visible at every zoom; a failed sample leaves a
// gap and a mark on the error lane at the bottom. A click puts the cursor,
// the wheel zooms, a drag pans.
class TrendPlotWidget : public QWidget {
    Q_OBJECT

public:
    explicit TrendPlotWidget(QWidget* parent = nullptr);

    void SetLogic(const TrendWindowLogic* logic) { logic_ = logic; }
    // What the mouse asks for; the dialog runs the logic's handlers.
    std::function<void(double fraction)> Clicked;
    std::function<void(double factor, double anchor)> Zoomed;
    std::function<void(double fraction)> Panned;

    // The plot area's left edge and width, where the columns are.
    QRect PlotArea() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    double FractionAt(int x) const;

    const TrendWindowLogic* logic_ = nullptr;
    int pressX_ = -1;
    int lastX_ = -1;
    bool dragged_ = false;
};

}  // namespace zk
