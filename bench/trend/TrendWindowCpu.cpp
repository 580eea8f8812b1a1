// The trend window's share of one core and its memory, with twelve analog
// inputs sampled at 10 Hz over the LAN converter's library from zkmodsim (a
// child process) and the one-hour span on screen: the store starts with an
// hour of samples (432,000), the window follows the newest one. Prints the
// process's CPU time over the wall time (target: under 30 %), and the
// resident memory the hour added to the window's idle footprint (target:
// within 20 MB).
//
// Also the plot's paints a second (at most ten, whatever the sampling rate;
// --fastest samples as fast as the line allows).
//
//   trend_window_cpu [--seconds=S] [--fastest]    (offscreen, or a display / Xvfb)

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "LanConnection.h"
#include "ProcessMeasures.h"
#include "ui/qt/TrendDialog.h"

namespace {

constexpr std::int64_t kPeriodNs = 100'000'000;
constexpr int kHourRows = 36'000;

std::int64_t Now(bool wall) {
    const auto since = wall ? std::chrono::system_clock::now().time_since_epoch()
                            : std::chrono::steady_clock::now().time_since_epoch();
    return std::chrono::duration_cast<std::chrono::nanoseconds>(since).count();
}

// An hour of twelve channels that ends now.
std::unique_ptr<zk::TrendStore> HourBefore(std::size_t channels) {
    auto store = std::make_unique<zk::TrendStore>(channels);
    const std::int64_t mono = Now(false), wall = Now(true);
    for (int r = kHourRows; r > 0; --r) {
        zk::SampleRow row;
        row.MonotonicNs = mono - r * kPeriodNs;
        row.UtcNs = wall - r * kPeriodNs;
        for (std::size_t c = 0; c < channels; ++c)
            row.Cells.push_back({1.0 + double(c) * 0.25 + 0.5 * std::sin(r / 300.0), 0, 3});
        store->Append(row);
    }
    return store;
}

// Counts the paint events of the widget it watches.
class PaintCount : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++Count;
        return QObject::eventFilter(watched, event);
    }
    long Count = 0;
};

}  // namespace

int main(int argc, char** argv) {
    double seconds = 30;
    bool fastest = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--seconds=", 10) == 0) seconds = std::atof(argv[i] + 10);
        if (std::strcmp(argv[i], "--fastest") == 0) fastest = true;
    }
    QApplication app(argc, argv);
    zkbench::LanConnection connection;
    if (!connection.Connected()) {
        std::printf("no connection: %s\n", connection.Failure().c_str());
        return 1;
    }
    zk::TrendDialog dialog(&connection.Data(), nullptr);
    dialog.resize(1200, 700);
    dialog.show();
    zk::TrendWindowLogic& logic = dialog.TrendLogic();
    QApplication::processEvents();
    const long idleKb = zkbench::ResidentKb();
    logic.SetStoreFactory(HourBefore);
    // The twelve analog inputs, every 100 ms or as fast as the line allows.
    logic.Input().ComboBox1Index =
        fastest ? int(logic.State().ComboBox1Items.size()) - 1 : logic.State().ComboBox1Index;
    logic.Button1Click();
    if (!logic.Sampling()) {
        std::printf("sampling did not start: %s\n", logic.StatusText().c_str());
        return 1;
    }
    logic.Button5Click();  // the whole hour
    logic.Input().CheckBox1Checked = true;
    logic.CheckBox1Click();  // following the newest sample
    const long filledKb = zkbench::ResidentKb();

    PaintCount paints;
    if (QWidget* plot = dialog.findChild<QWidget*>("Plot1")) plot->installEventFilter(&paints);
    const double cpuStart = zkbench::CpuSeconds();
    QElapsedTimer wall;
    wall.start();
    QTimer::singleShot(int(seconds * 1000), &app, &QApplication::quit);
    app.exec();
    const double cpu = zkbench::CpuSeconds() - cpuStart;
    const double elapsed = double(wall.nsecsElapsed()) / 1e9;
    const long endKb = zkbench::ResidentKb();
    const zk::TrendStore* store = logic.Store();
    std::printf("platform %s, %.0f s: CPU %.1f %% of one core (target under 30 %%)\n",
                QApplication::platformName().toUtf8().constData(), elapsed, 100 * cpu / elapsed);
    std::printf("plot painted %.1f times a second (at most 10), sampling %s\n",
                double(paints.Count) / elapsed,
                fastest ? "as fast as the line allows" : "at 10 Hz");
    const long mostKb = std::max(filledKb, endKb);
    std::printf(
        "samples kept %zu rows x 12, thinned: %s; memory: idle %ld kB, with the hour %ld kB, "
        "at the end %ld kB (+%.1f MB, target within 20 MB; store %.1f MB)\n",
        store ? store->FullRows() : 0, store && store->Thinned() ? "yes" : "no", idleKb, filledKb,
        endKb, double(mostKb - idleKb) / 1024.0,
        store ? double(store->MemoryBytes()) / 1048576.0 : 0.0);
    const bool ok = store && double(store->RowsAppended()) > kHourRows + seconds * 5;
    logic.FormClose();
    return ok ? 0 : 1;
}
