/*
 * Paints a trend plot from a TrendPlot model and turns mouse input into cursor, zoom and pan
 * requests. PaintTrendPlot splits the plot area from TrendPlotArea into stacked panes: lane panes
 * give each trace its own band, and numeric panes share the rest. It draws every trace through
 * DrawTrace as per-column min/max bars joined by lines, then the error lane, three local-time
 * labels and the dashed cursor. paintEvent asks the logic for one column per pixel of the area's
 * width, so column c sits at x = left + c. The mouse handlers share pressX_, lastX_ and dragged_
 * from press to release, and report only through whichever of Clicked, Zoomed and Panned is set.
 */
#include "ui/qt/TrendPlotWidget.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <cmath>
#include <ctime>

#include "ui/TrendWindowLogic.h"

namespace zk {
namespace {

// Together with kAxis and kErrorLane these give the plot area: x from 64 to width − 8, height =
// widget height − 4 − 18 − 12. The value and trace labels are drawn right-aligned in x 0 to kLeft
// − 4.
constexpr int kLeft = 64;
constexpr int kRight = 8;
constexpr int kTop = 4;
constexpr int kAxis = 18;       // time labels
constexpr int kErrorLane = 12;  // failed samples
// Height each lane trace asks for; a lane pane wants traces × 14 pixels, capped in PaintTrendPlot.
constexpr int kLaneHeight = 14;
// Vertical space between panes; n panes use (n − 1) × 6 pixels.
constexpr int kPaneGap = 6;

// Colours repeat every 12 channels, so channel 12 draws like channel 0. Traces, legends and lane
// labels all use this, so a channel keeps its colour in every pane.
QColor ColorOf(std::size_t channel) {
    static const QColor colors[] = {
        QColor(31, 119, 180),  QColor(214, 39, 40),  QColor(44, 160, 44),   QColor(255, 127, 14),
        QColor(148, 103, 189), QColor(140, 86, 75),  QColor(227, 119, 194), QColor(127, 127, 127),
        QColor(188, 189, 34),  QColor(23, 190, 207), QColor(0, 0, 128),     QColor(128, 0, 0)};
    return colors[channel % std::size(colors)];
}

// Integer division drops the sub-second part, for example 3'600'500'000'000 ns gives 3600 s. The
// seconds are converted with POSIX localtime_r and shown as HH:MM:SS, without the date.
QString TimeText(std::int64_t utcNs) {
    const std::time_t seconds = static_cast<std::time_t>(utcNs / 1'000'000'000);
    std::tm tm{};
    localtime_r(&seconds, &tm);
    char text[32];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", tm.tm_hour, tm.tm_min, tm.tm_sec);
    return QString::fromLatin1(text);
}

// Five significant digits; 'g' switches to exponent form for very small or large values, so
// 0.000012345 prints as 1.2345e-05.
QString NumberText(double value) { return QString::number(value, 'g', 5); }

// One trace: the min/max bar of each column, and a line to the next column
// with a value unless a failure lies between them.
void DrawTrace(QPainter& p, const PlotTrace& trace, const QRect& area, double low, double high) {
    // Maps low to the bottom row and high to the top row. With area top 10 and height 101 (bottom
    // 110), scale = 100 / (high − low), y(low) = 110 and y(high) = 10.
    const double scale = (area.height() - 1) / (high - low);
    const auto y = [&](double v) { return area.bottom() - (v - low) * scale; };
    // All segments are gathered so that one drawLines call paints the trace.
    QVector<QLineF> lines;
    lines.reserve(static_cast<int>(trace.Columns.size() * 2));
    // Index of the last column that had a value, −1 before the first. Columns without a value are
    // skipped, so the joining line spans them unless BreakBefore is set.
    int previous = -1;
    for (std::size_t c = 0; c < trace.Columns.size(); ++c) {
        const ColumnExtent& e = trace.Columns[c];
        if (!e.HasValue) continue;
        // The +0.5 centres the stroke on pixel column c.
        const double x = area.left() + double(c) + 0.5;
        // Joins the previous column's Last value to this column's First value. A column with
        // BreakBefore gets no joining line, which leaves the gap after a failed sample.
        if (previous >= 0 && !e.BreakBefore) {
            const double px = area.left() + previous + 0.5;
            lines.append(QLineF(px, y(trace.Columns[std::size_t(previous)].Last), x, y(e.First)));
        }
        // A column whose Min equals Max would give a zero-length bar, so it is stretched by half a
        // pixel to stay visible as a dot.
        lines.append(QLineF(x, y(e.Max), x, y(e.Min) + (e.Min == e.Max ? 0.5 : 0)));
        previous = static_cast<int>(c);
    }
    p.setPen(QPen(ColorOf(trace.Channel), 1));
    p.drawLines(lines);
}

}  // namespace

// The opaque attribute holds because paintEvent always fills the whole widget, either white or
// through PaintTrendPlot. StrongFocus lets the plot take focus by click or Tab.
TrendPlotWidget::TrendPlotWidget(QWidget* parent) : QWidget(parent) {
    setMinimumSize(480, 260);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(QString::fromUtf8("Graf průběhu hodnot"));
}

// Both sizes are clamped to at least 1, so FractionAt and the per-pixel column count never divide
// by or ask for zero. For example, 480×260 gives QRect(64, 4, 408, 226).
QRect TrendPlotArea(const QSize& size) {
    return QRect(kLeft, kTop, std::max(1, size.width() - kLeft - kRight),
                 std::max(1, size.height() - kTop - kAxis - kErrorLane));
}

QRect TrendPlotWidget::PlotArea() const { return TrendPlotArea(size()); }

// Pixel offset from the area's left edge over its width, clamped to [0, 1]. With width 408, x =
// 268 gives 0.5, and any x left of the area gives 0.
double TrendPlotWidget::FractionAt(int x) const {
    const QRect area = PlotArea();
    return std::clamp(double(x - area.left()) / double(area.width()), 0.0, 1.0);
}

void PaintTrendPlot(QPainter& p, const QSize& size, const TrendPlot& plot,
                    const std::function<std::int64_t(std::int64_t)>& utcOf,
                    std::optional<std::int64_t> cursor) {
    // Clears the whole target first; later drawing covers only parts of it.
    p.fillRect(QRect(QPoint(0, 0), size), Qt::white);
    const QRect area = TrendPlotArea(size);
    const QFontMetrics metrics(p.font());

    // The panes share the height: the lanes as much as they need, the
    // numeric panes the rest.
    int laneCount = 0, numeric = 0;
    // Each lane pane adds one lane per trace, and each numeric pane adds one share of the
    // remaining height.
    for (const PlotPane& pane : plot.Panes) {
        if (pane.Lanes) {
            laneCount += static_cast<int>(pane.Traces.size());
        } else {
            ++numeric;
        }
    }
    const int gaps = std::max(0, static_cast<int>(plot.Panes.size()) - 1) * kPaneGap;
    // With numeric panes present the lanes get at most half the area; without them, everything but
    // the gaps. Example with area height 226, one numeric pane and one lane pane of 3 traces: gaps
    // 6, laneSpace = min(42, 113) = 42, numeric height = 226 − 42 − 6 = 178.
    const int laneSpace =
        std::min(laneCount * kLaneHeight, numeric > 0 ? area.height() / 2 : area.height() - gaps);
    const int numericHeight = numeric > 0 ? (area.height() - laneSpace - gaps) / numeric : 0;
    int top = area.top();
    for (const PlotPane& pane : plot.Panes) {
        const int height = pane.Lanes ? laneSpace : numericHeight;
        // The height is kept at least 1 so an empty share still gives a valid box. top then
        // advances by the pane's height plus the gap.
        const QRect box(area.left(), top, area.width(), std::max(height, 1));
        top += height + kPaneGap;
        p.setPen(QColor(200, 200, 200));
        // Shrinking by one pixel keeps the frame inside the box.
        p.drawRect(box.adjusted(0, 0, -1, -1));
        if (!pane.Lanes) {
            p.setPen(Qt::black);
            const QString unit =
                pane.Unit.empty() ? QString() : " " + QString::fromStdString(pane.Unit);
            // The pane's High goes at its top and Low at its bottom, each with the unit after a
            // space when one is set.
            p.drawText(QRect(0, box.top(), kLeft - 4, metrics.height()), Qt::AlignRight,
                       NumberText(pane.High) + unit);
            p.drawText(QRect(0, box.bottom() - metrics.height(), kLeft - 4, metrics.height()),
                       Qt::AlignRight, NumberText(pane.Low) + unit);
            // Every trace in a numeric pane uses the pane's Low/High, so they share one vertical
            // scale.
            for (const PlotTrace& trace : pane.Traces)
                DrawTrace(p, trace, box, pane.Low, pane.High);
            // The legend: each channel's name in its colour.
            int x = box.left() + 4;
            // The legend runs along the pane's top edge, each name placed 8 pixels past the
            // previous name's width.
            for (const PlotTrace& trace : pane.Traces) {
                p.setPen(ColorOf(trace.Channel));
                const QString name = QString::fromStdString(trace.Name);
                p.drawText(x, box.top() + metrics.ascent() + 1, name);
                x += metrics.horizontalAdvance(name) + 8;
            }
            continue;
        }
        // Equal integer shares of the lane pane, at least 1 pixel each; 42 pixels over 3 traces
        // gives 14-pixel bands.
        const int lane = pane.Traces.empty() ? 1 : std::max(1, height / int(pane.Traces.size()));
        for (std::size_t i = 0; i < pane.Traces.size(); ++i) {
            const QRect band(box.left(), box.top() + int(i) * lane, box.width(), lane);
            p.setPen(ColorOf(pane.Traces[i].Channel));
            p.drawText(QRect(0, band.top(), kLeft - 4, band.height()),
                       Qt::AlignRight | Qt::AlignVCenter,
                       QString::fromStdString(pane.Traces[i].Name));
            // Lane values are scaled 0 to 1 inside the band minus 2 pixels at top and bottom, so 1
            // draws near the band's top and 0 near its bottom.
            DrawTrace(p, pane.Traces[i], band.adjusted(0, 2, 0, -2), 0, 1);
        }
    }

    // The error lane.
    const QRect errors(area.left(), area.bottom() + 1, area.width(), kErrorLane);
    // The error lane sits directly under the plot area. Each column c whose Errors entry is set
    // gets a 1-pixel red mark at x = left + c, inset 2 pixels top and bottom.
    p.fillRect(errors, QColor(245, 245, 245));
    p.setPen(QColor(200, 0, 0));
    p.drawText(QRect(0, errors.top(), kLeft - 4, errors.height()),
               Qt::AlignRight | Qt::AlignVCenter, QString::fromUtf8("chyby"));
    for (std::size_t c = 0; c < plot.Errors.size(); ++c)
        if (plot.Errors[c])
            p.fillRect(QRect(errors.left() + int(c), errors.top() + 2, 1, errors.height() - 4),
                       QColor(200, 0, 0));

    // The time axis in local time.
    p.setPen(Qt::black);
    const int axis = errors.bottom() + 2;
    // Halving the difference instead of adding T0 and T1 avoids forming their sum.
    const std::int64_t middle = plot.T0 + (plot.T1 - plot.T0) / 2;
    // The start, middle and end times share one rectangle and differ only in alignment; utcOf
    // turns each plot time into UTC nanoseconds for TimeText.
    p.drawText(QRect(area.left(), axis, area.width(), kAxis), Qt::AlignLeft,
               TimeText(utcOf(plot.T0)));
    p.drawText(QRect(area.left(), axis, area.width(), kAxis), Qt::AlignHCenter,
               TimeText(utcOf(middle)));
    p.drawText(QRect(area.left(), axis, area.width(), kAxis), Qt::AlignRight,
               TimeText(utcOf(plot.T1)));

    // The cursor is drawn only inside [T0, T1). For example, with T0 = 0, T1 = 1000, width 408 and
    // cursor 250, x = 64 + 102 = 166; the line runs from the plot's top through the error lane.
    if (cursor && *cursor >= plot.T0 && *cursor < plot.T1) {
        const double x =
            area.left() + double(*cursor - plot.T0) * area.width() / double(plot.T1 - plot.T0);
        p.setPen(QPen(Qt::black, 1, Qt::DashLine));
        p.drawLine(QLineF(x, area.top(), x, errors.bottom()));
    }
}

// Without logic the widget is still filled white, as the opaque-paint attribute requires.
void TrendPlotWidget::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (logic_ == nullptr) {
        p.fillRect(rect(), Qt::white);
        return;
    }
    // One column per pixel of the plot area, so column indices line up with FractionAt and the
    // error marks.
    const TrendPlot plot = logic_->Plot(static_cast<std::size_t>(PlotArea().width()));
    PaintTrendPlot(
        p, size(), plot, [this](std::int64_t t) { return logic_->UtcOf(t); }, logic_->Cursor());
}

// Only the left button starts a possible click or drag; pressX_ ≥ 0 marks a press in progress.
void TrendPlotWidget::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    pressX_ = lastX_ = event->position().toPoint().x();
    dragged_ = false;
}

void TrendPlotWidget::mouseMoveEvent(QMouseEvent* event) {
    // Moves are ignored when no left press was recorded or the button is no longer held.
    if (pressX_ < 0 || !(event->buttons() & Qt::LeftButton)) return;
    const int x = event->position().toPoint().x();
    // Until a drag starts, moves under 4 pixels from the press point are ignored, so a slightly
    // shaky click still counts as a click. After that, every move pans.
    if (!dragged_ && std::abs(x - pressX_) < 4) return;
    dragged_ = true;
    // Reports the negated movement since the last report as a fraction of the area: dragging 102
    // pixels right on a 408-pixel area reports −0.25. lastX_ advances even when no handler is set.
    if (Panned) Panned(-double(x - lastX_) / double(PlotArea().width()));
    lastX_ = x;
}

void TrendPlotWidget::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || pressX_ < 0) return;
    // The click reports the fraction at the press position, not the release, and never after a
    // drag. Resetting pressX_ makes later moves be ignored.
    if (!dragged_ && Clicked) Clicked(FractionAt(pressX_));
    pressX_ = -1;
}

void TrendPlotWidget::wheelEvent(QWheelEvent* event) {
    // angleDelta counts 120 per wheel notch, so a delta under 120 rounds to 0 steps and is
    // dropped. The factor is 0.8 per step: one notch gives 0.8, and −2 steps give 1.5625. The
    // anchor is the pointer's fraction.
    const int steps = event->angleDelta().y() / 120;
    if (steps == 0 || !Zoomed) return;
    Zoomed(std::pow(0.8, steps), FractionAt(event->position().toPoint().x()));
}

}  // namespace zk
