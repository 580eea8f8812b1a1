// The trend's load drawn three ways, to choose how the window draws it:
// twelve channels at 10 Hz over the one-hour span (432,000 samples), one
// new sample per channel and a whole repaint per frame, as the window does
// ten times a second, into a 1200 x 600 image:
// - the window's own painter: the store's min/max per pixel column;
// - Qt Charts: every sample in a QLineSeries, and once more with the
//   min/max per column instead (gaps would need a series of their own);
// - QCustomPlot: every sample in a QCPGraph (its own adaptive sampling),
//   gaps as NaN.
//
//   plot_library_bench [--frames=N]   (QT_QPA_PLATFORM=offscreen)

#include <qcustomplot.h>

#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QElapsedTimer>
#include <QImage>
#include <QLineSeries>
#include <QPainter>
#include <QValueAxis>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "trend/TrendStore.h"
#include "ui/TrendPlotModel.h"
#include "ui/qt/TrendPlotWidget.h"

namespace {

constexpr int kChannels = 12;
constexpr int kRows = 36'000;
constexpr std::int64_t kPeriodNs = 100'000'000;
const QSize kSize(1200, 600);

double Value(int channel, int row) {
    if (channel == 3 && row == 20'000) return 40.0;  // one spike
    return 1.0 + channel + std::sin(row / (50.0 + channel * 7)) + 0.01 * ((row * 7919) % 13);
}
bool Failed(int channel, int row) { return channel == 5 && row % 5000 < 3; }

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

zk::SampleRow Row(int row) {
    zk::SampleRow r;
    r.MonotonicNs = std::int64_t(row) * kPeriodNs;
    r.UtcNs = 1'700'000'000'000'000'000 + r.MonotonicNs;
    for (int c = 0; c < kChannels; ++c)
        r.Cells.push_back(Failed(c, row) ? zk::SampleCell{0, 4, 0}
                                         : zk::SampleCell{Value(c, row), 0, 3});
    return r;
}

double OwnPainter(int frames) {
    zk::TrendStore store(kChannels);
    std::vector<zk::ChannelInfo> infos;
    std::array<std::uint8_t, zk::kAnalogInputCount> ranges{};
    for (std::uint8_t c = 0; c < kChannels; ++c)
        infos.push_back(zk::InfoOf({zk::ChannelKind::Analog, c}, ranges));
    int row = 0;
    for (; row < kRows; ++row) store.Append(Row(row));
    QImage image(kSize, QImage::Format_RGB32);
    std::vector<double> ms;
    for (int f = 0; f < frames; ++f, ++row) {
        QElapsedTimer clock;
        clock.start();
        store.Append(Row(row));
        const std::int64_t t1 = std::int64_t(row + 1) * kPeriodNs;
        const zk::TrendPlot plot =
            zk::BuildTrendPlot(store, infos, t1 - kRows * kPeriodNs, t1,
                               std::size_t(zk::TrendPlotArea(kSize).width()));
        QPainter p(&image);
        zk::PaintTrendPlot(
            p, kSize, plot, [](std::int64_t t) { return t; }, std::nullopt);
        p.end();
        ms.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
    return Median(ms);
}

double QtCharts(int frames, bool decimated) {
    auto* chart = new QChart;
    std::vector<QLineSeries*> series;
    auto* x = new QValueAxis;
    auto* y = new QValueAxis;
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    y->setRange(0, 45);
    zk::TrendStore store(kChannels);
    for (int c = 0; c < kChannels; ++c) {
        auto* s = new QLineSeries;
        chart->addSeries(s);
        s->attachAxis(x);
        s->attachAxis(y);
        series.push_back(s);
    }
    int row = 0;
    std::vector<QList<QPointF>> points(kChannels);
    for (; row < kRows; ++row) {
        store.Append(Row(row));
        for (int c = 0; c < kChannels; ++c)
            if (!Failed(c, row)) points[c].append(QPointF(row / 10.0, Value(c, row)));
    }
    QChartView view(chart);
    view.resize(kSize);
    QImage image(kSize, QImage::Format_RGB32);
    std::vector<double> ms;
    const int columns = kSize.width() - 100;
    std::vector<zk::ColumnExtent> extents(std::size_t(columns), zk::ColumnExtent{});
    for (int f = 0; f < frames; ++f, ++row) {
        QElapsedTimer clock;
        clock.start();
        store.Append(Row(row));
        x->setRange((row + 1 - kRows) / 10.0, (row + 1) / 10.0);
        for (int c = 0; c < kChannels; ++c) {
            if (!decimated) {
                if (!points[c].isEmpty()) points[c].removeFirst();
                points[c].append(QPointF(row / 10.0, Value(c, row)));
                series[c]->replace(points[c]);
                continue;
            }
            const std::int64_t t1 = std::int64_t(row + 1) * kPeriodNs;
            store.Columns(std::size_t(c), t1 - kRows * kPeriodNs, t1, extents);
            QList<QPointF> mm;
            for (int col = 0; col < columns; ++col) {
                const zk::ColumnExtent& e = extents[std::size_t(col)];
                if (!e.HasValue) continue;
                const double t = (row + 1 - kRows) / 10.0 + col * (kRows / 10.0) / columns;
                mm.append(QPointF(t, e.Min));
                mm.append(QPointF(t, e.Max));
            }
            series[c]->replace(mm);
        }
        QPainter p(&image);
        view.render(&p);
        p.end();
        ms.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
    return Median(ms);
}

double CustomPlot(int frames) {
    QCustomPlot plot;
    plot.resize(kSize);
    std::vector<QCPGraph*> graphs;
    int row = 0;
    for (int c = 0; c < kChannels; ++c) {
        QCPGraph* g = plot.addGraph();
        g->setAdaptiveSampling(true);
        graphs.push_back(g);
        QVector<double> keys, values;
        for (int r = 0; r < kRows; ++r) {
            keys.append(r / 10.0);
            values.append(Failed(c, r) ? std::nan("") : Value(c, r));
        }
        g->setData(keys, values, true);
    }
    row = kRows;
    plot.yAxis->setRange(0, 45);
    QImage image(kSize, QImage::Format_RGB32);
    std::vector<double> ms;
    for (int f = 0; f < frames; ++f, ++row) {
        QElapsedTimer clock;
        clock.start();
        for (int c = 0; c < kChannels; ++c) {
            graphs[std::size_t(c)]->addData(row / 10.0,
                                            Failed(c, row) ? std::nan("") : Value(c, row));
            graphs[std::size_t(c)]->data()->removeBefore((row + 1 - kRows) / 10.0);
        }
        plot.xAxis->setRange((row + 1 - kRows) / 10.0, (row + 1) / 10.0);
        QCPPainter p(&image);
        plot.toPainter(&p, kSize.width(), kSize.height());
        p.end();
        ms.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
    return Median(ms);
}

}  // namespace

int main(int argc, char** argv) {
    int frames = 20;
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--frames=", 9) == 0)
            frames = std::max(1, std::atoi(argv[i] + 9));
    QApplication app(argc, argv);
    std::printf("Twelve channels, one hour at 10 Hz, %dx%d, median of %d frames (ms per frame):\n",
                kSize.width(), kSize.height(), frames);
    std::printf("  own painter, min/max per column        %8.1f\n", OwnPainter(frames));
    std::printf("  QCustomPlot, every sample              %8.1f\n", CustomPlot(frames));
    std::printf("  Qt Charts, min/max per column           %8.1f\n", QtCharts(frames, true));
    std::printf("  Qt Charts, every sample                %8.1f\n", QtCharts(frames, false));
    return 0;
}
