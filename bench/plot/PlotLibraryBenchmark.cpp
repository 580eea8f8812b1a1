// The trend's load drawn three ways, to choose how the window draws it:
// twelve channels at 10 Hz over the one-hour span (432,000 samples), one
// new sample per channel and a whole repaint per frame, as the window does
// ten times a second, into a 1200 x 600 image:
// - the window's own painter: the store's min/max per pixel column;
// - Qt Charts: every sample in a QLineSeries, and once more with the
//   min/max per column instead (gaps would need a series of their own);
// - QCustomPlot: every sample in a QCPGraph (its own adaptive sampling),
//   gaps as NaN, and once more with the min/max per column instead.
// Each way's time per frame (median), and the heap its copy of the hour
// takes while it is shown: the window keeps the store in any case (the
// cursor's read-out, the export, the thinning of older samples), so a
// library's own copy comes on top of it.
//
//   plot_library_bench [--frames=N]   (QT_QPA_PLATFORM=offscreen)

#include <malloc.h>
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
constexpr double kFramesPerSecond = 10;  // the window's most

double Value(int channel, int row) {
    if (channel == 3 && row == 20'000) return 40.0;  // one spike
    return 1.0 + channel + std::sin(row / (50.0 + channel * 7)) + 0.01 * ((row * 7919) % 13);
}
bool Failed(int channel, int row) { return channel == 5 && row % 5000 < 3; }

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Heap in use, MB (mapped blocks included: large arrays live there).
double HeapMb() {
    const struct mallinfo2 info = mallinfo2();
    return double(info.uordblks + info.hblkhd) / (1024.0 * 1024.0);
}

struct Figures {
    double ms = 0;       // per frame, median
    double heapMb = 0;   // the hour's copy while shown
    double modelMs = 0;  // of ms, the min/max per column (own painter)
};

zk::SampleRow Row(int row) {
    zk::SampleRow r;
    r.MonotonicNs = std::int64_t(row) * kPeriodNs;
    r.UtcNs = 1'700'000'000'000'000'000 + r.MonotonicNs;
    for (int c = 0; c < kChannels; ++c)
        r.Cells.push_back(Failed(c, row) ? zk::SampleCell{0, 4, 0}
                                         : zk::SampleCell{Value(c, row), 0, 3});
    return r;
}

Figures OwnPainter(int frames) {
    const double heapBefore = HeapMb();
    zk::TrendStore store(kChannels);
    std::vector<zk::ChannelInfo> infos;
    std::array<std::uint8_t, zk::kAnalogInputCount> ranges{};
    for (std::uint8_t c = 0; c < kChannels; ++c)
        infos.push_back(zk::InfoOf({zk::ChannelKind::Analog, c}, ranges));
    int row = 0;
    for (; row < kRows; ++row) store.Append(Row(row));
    QImage image(kSize, QImage::Format_RGB32);
    std::vector<double> ms, modelMs;
    for (int f = 0; f < frames; ++f, ++row) {
        QElapsedTimer clock;
        clock.start();
        store.Append(Row(row));
        const std::int64_t t1 = std::int64_t(row + 1) * kPeriodNs;
        const zk::TrendPlot plot =
            zk::BuildTrendPlot(store, infos, t1 - kRows * kPeriodNs, t1,
                               std::size_t(zk::TrendPlotArea(kSize).width()));
        modelMs.push_back(double(clock.nsecsElapsed()) / 1e6);
        QPainter p(&image);
        zk::PaintTrendPlot(
            p, kSize, plot, [](std::int64_t t) { return t; }, std::nullopt);
        p.end();
        ms.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
    return {Median(ms), HeapMb() - heapBefore, Median(modelMs)};
}

Figures QtCharts(int frames, bool decimated) {
    const double heapBefore = HeapMb();
    auto* chart = new QChart;
    std::vector<QLineSeries*> series;
    auto* x = new QValueAxis;
    auto* y = new QValueAxis;
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    y->setRange(0, 45);
    const double storeBefore = HeapMb();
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
    for (; row < kRows; ++row) store.Append(Row(row));
    const double storeMb = HeapMb() - storeBefore;
    // Every sample as the series' points only where the series shows them all.
    for (row = 0; row < kRows && !decimated; ++row) {
        for (int c = 0; c < kChannels; ++c)
            if (!Failed(c, row)) points[c].append(QPointF(row / 10.0, Value(c, row)));
    }
    row = kRows;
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
    return {Median(ms), HeapMb() - heapBefore - storeMb, 0};
}

// Every sample in the graphs (their own adaptive sampling), or the store's
// min/max per column put in each frame (a gap as NaN).
Figures CustomPlot(int frames, bool decimated) {
    const double heapBefore = HeapMb();
    QCustomPlot plot;
    plot.resize(kSize);
    std::vector<QCPGraph*> graphs;
    const double storeBefore = HeapMb();
    zk::TrendStore store(kChannels);
    for (int r = 0; r < kRows && decimated; ++r) store.Append(Row(r));
    const double storeMb = HeapMb() - storeBefore;
    for (int c = 0; c < kChannels; ++c) {
        QCPGraph* g = plot.addGraph();
        g->setAdaptiveSampling(!decimated);
        graphs.push_back(g);
        if (decimated) continue;
        QVector<double> keys, values;
        for (int r = 0; r < kRows; ++r) {
            keys.append(r / 10.0);
            values.append(Failed(c, r) ? std::nan("") : Value(c, r));
        }
        g->setData(keys, values, true);
    }
    int row = kRows;
    plot.yAxis->setRange(0, 45);
    QImage image(kSize, QImage::Format_RGB32);
    std::vector<double> ms;
    const int columns = kSize.width() - 100;
    std::vector<zk::ColumnExtent> extents(std::size_t(columns), zk::ColumnExtent{});
    for (int f = 0; f < frames; ++f, ++row) {
        QElapsedTimer clock;
        clock.start();
        const double from = (row + 1 - kRows) / 10.0;
        if (decimated) store.Append(Row(row));
        for (int c = 0; c < kChannels; ++c) {
            QCPGraph* g = graphs[std::size_t(c)];
            if (!decimated) {
                g->addData(row / 10.0, Failed(c, row) ? std::nan("") : Value(c, row));
                g->data()->removeBefore(from);
                continue;
            }
            const std::int64_t t1 = std::int64_t(row + 1) * kPeriodNs;
            store.Columns(std::size_t(c), t1 - kRows * kPeriodNs, t1, extents);
            QVector<double> keys, values;
            for (int col = 0; col < columns; ++col) {
                const zk::ColumnExtent& e = extents[std::size_t(col)];
                const double t = from + col * (kRows / 10.0) / columns;
                keys.append(t);
                keys.append(t);
                values.append(e.HasValue ? e.Min : std::nan(""));
                values.append(e.HasValue ? e.Max : std::nan(""));
            }
            g->setData(keys, values, true);
        }
        plot.xAxis->setRange(from, (row + 1) / 10.0);
        QCPPainter p(&image);
        plot.toPainter(&p, kSize.width(), kSize.height());
        p.end();
        ms.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
    return {Median(ms), HeapMb() - heapBefore - storeMb, 0};
}

}  // namespace

int main(int argc, char** argv) {
    int frames = 20;
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--frames=", 9) == 0)
            frames = std::max(1, std::atoi(argv[i] + 9));
    QApplication app(argc, argv);
    std::printf("Twelve channels, one hour at 10 Hz, %dx%d, median of %d frames:\n", kSize.width(),
                kSize.height(), frames);
    std::printf("                                   ms/frame  core at 10/s  heap MB\n");
    const auto print = [](const char* name, const Figures& f) {
        std::printf("  %-31s %8.1f %11.0f %% %8.1f\n", name, f.ms,
                    f.ms * kFramesPerSecond / 1000.0 * 100.0, f.heapMb);
    };
    const Figures own = OwnPainter(frames);
    print("own painter (the store itself)", own);
    std::printf("    of which min/max per column  %8.1f\n", own.modelMs);
    print("QCustomPlot, every sample", CustomPlot(frames, false));
    print("QCustomPlot, min/max per column", CustomPlot(frames, true));
    print("Qt Charts, min/max per column", QtCharts(frames, true));
    print("Qt Charts, every sample", QtCharts(frames, false));
    std::printf("(heap: each library's copy of the hour, on top of the store the window keeps)\n");
    return 0;
}
