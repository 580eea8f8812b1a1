// The trend window as the user meets it: opened from "Servis" over a
// connection to the simulator, channels chosen, sampling while another
// window works on the same connection, the cursor's read-out, the exports,
// and a log whose file cannot grow.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <QAccessible>
#include <QAction>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <fstream>

#include "QtMainWindowFixture.h"
#include "QtTestSupport.h"
#include "TempFolder.h"
#include "comm/DriverLayer.h"
#include "comm/ProcessTrace.h"
#include "ui/qt/TrendDialog.h"
#include "ui/qt/TrendPlotWidget.h"

namespace {

using zktest::QtChild;
using zktest::WaitUntil;

// Returns a label's text. A missing label is reported by QtChild.
QString Text(QWidget& dialog, const char* label) { return QtChild<QLabel>(&dialog, label)->text(); }

void Press(QWidget& dialog, const char* button) {
    QTest::mouseClick(QtChild<QPushButton>(&dialog, button), Qt::LeftButton);
}

// Only these channels checked, by their names in the list.
void Choose(QWidget& dialog, const std::vector<QString>& names) {
    // Each row is set explicitly, so channels left over from an earlier choice are cleared. A name
    // missing from the list is silently ignored.
    auto* list = QtChild<QListWidget>(&dialog, "ListBox1");
    for (int i = 0; i < list->count(); ++i) {
        QListWidgetItem* row = list->item(i);
        const bool wanted = std::find(names.begin(), names.end(), row->text()) != names.end();
        row->setCheckState(wanted ? Qt::Checked : Qt::Unchecked);
    }
}

// Returns 0 while no store exists, that is, before sampling has started.
std::uint64_t Rows(zk::TrendDialog& trend) {
    const zk::TrendStore* store = trend.TrendLogic().Store();
    return store ? store->RowsAppended() : 0;
}

// Fixture that connects the main window to the simulator over the LAN converter, opens the
// non-modal trend window and replaces its file question.
class QtTrendWindow : public zktest::QtMainWindowFixture {
protected:
    void SetUp() override {
        QtMainWindowFixture::SetUp();
        zk::TData& data = *window->Logic().Data();
        // Interface type and port are set before the connection dialog opens, so its Button1 sets
        // up the UDP connection to the simulator.
        data.InterfaceType = zk::ikLanConverter;
        data.UdpPort = UdpPort();
        zktest::WithMenuDialog<QDialog>(*window, "Pipojen1",
                                        [](QDialog& dialog) { zktest::Click(dialog, "Button1"); });
        ASSERT_TRUE(zk::ConnectionUsable(data));
        // The trend window is not modal, so trigger() returns at once and the window is fetched
        // from the main window afterwards.
        QtChild<QAction>(window.get(), "PrubehHodnot1")->trigger();
        trend = window->Trend();
        ASSERT_NE(trend, nullptr);
        ASSERT_TRUE(WaitUntil([&] { return trend->isVisible(); }));
        // Every title asked is recorded in `asked`. An empty nextFile answers as a cancel, with
        // nullopt.
        trend->ChooseFile = [this](const std::string& title) -> std::optional<std::string> {
            asked.push_back(title);
            if (nextFile.empty()) return std::nullopt;
            return nextFile;
        };
    }
    // The main window is closed before the base fixture tears down.
    void TearDown() override {
        window->close();
        QtMainWindowFixture::TearDown();
    }

    zk::TrendDialog* trend = nullptr;
    std::vector<std::string> asked;
    std::string nextFile;
    zktest::TempFolder files;
};

TEST_F(QtTrendWindow, SamplesTheChosenChannelsAndReadsThemOutAtTheCursor) {
    EXPECT_EQ(trend->windowTitle(), QString::fromUtf8("Průběh hodnot"));
    EXPECT_FALSE(trend->isModal());
    Choose(*trend, {"AIN0", "AIN11", "DIN0", "CNT0", "ST4 PWR"});
    Press(*trend, "Button1");
    // On a time-out, the status panel's text is printed with the failure.
    ASSERT_TRUE(WaitUntil([&] { return Rows(*trend) >= 5; }))
        << Text(*trend, "StatusPanel0").toStdString();
    // While sampling, Button1 reads "Zastavit" and the channel list is locked, so the channels
    // cannot change mid-run.
    EXPECT_EQ(QtChild<QPushButton>(trend, "Button1")->text(), "Zastavit");
    EXPECT_FALSE(QtChild<QListWidget>(trend, "ListBox1")->isEnabled());
    EXPECT_NE(Text(*trend, "ResolutionLabel").indexOf(QString::fromUtf8("Plné rozlišení: ")), -1)
        << Text(*trend, "ResolutionLabel").toStdString();

    // A click near the right edge of the plot.
    auto* plot = QtChild<zk::TrendPlotWidget>(trend, "Plot1");
    const QRect area = plot->PlotArea();
    // The click 2 pixels inside the plot's right edge puts the cursor near the newest samples.
    QTest::mouseClick(plot, Qt::LeftButton, {}, QPoint(area.right() - 2, area.center().y()));
    const QStringList readout = Text(*trend, "ReadoutLabel").split('\n');
    // The read-out has one line per chosen channel, in the list's order: AIN0, AIN11, DIN0, CNT0,
    // ST4 PWR.
    ASSERT_EQ(readout.size(), 5) << Text(*trend, "ReadoutLabel").toStdString();
    EXPECT_TRUE(readout[0].startsWith("AIN0: ") && readout[0].endsWith(" V"))
        << readout[0].toStdString();
    EXPECT_TRUE(readout[1].startsWith("AIN11: ") && readout[1].endsWith(" mA"))
        << readout[1].toStdString();
    EXPECT_EQ(readout[2], "DIN0: 0");
    EXPECT_EQ(readout[3], "CNT0: 0");
    EXPECT_EQ(readout[4], "ST4 PWR: 1");
    EXPECT_TRUE(Text(*trend, "CursorLabel").startsWith("Kurzor: "));
    // A screen reader hears the read-out itself, and what it is beside it.
    for (const char* label : {"ReadoutLabel", "CursorLabel", "ResolutionLabel"}) {
        // The accessible name must equal the visible text, so a screen reader reads the value
        // itself rather than the widget's name.
        QAccessibleInterface* heard =
            QAccessible::queryAccessibleInterface(QtChild<QLabel>(trend, label));
        ASSERT_NE(heard, nullptr) << label;
        EXPECT_EQ(heard->text(QAccessible::Name), Text(*trend, label)) << label;
    }

    // Something was drawn besides the white background and the frame.
    const QImage image = trend->PlotImage();
    // Every second pixel in both directions is checked, a quarter of the image. White, grey and
    // black have low saturation, so only drawn curves count, and more than 20 of them are needed.
    int coloured = 0;
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2) {
            const QColor c = image.pixelColor(x, y);
            if (c.saturation() > 100) ++coloured;
        }
    EXPECT_GT(coloured, 20);
}

// The other windows go on working on the same connection meanwhile.
TEST_F(QtTrendWindow, OtherWindowsWorkWhileItSamples) {
    Choose(*trend, {"AIN0", "AIN1", "AIN2", "AIN3"});
    QtChild<QComboBox>(trend, "ComboBox1")->setCurrentIndex(8);  // as fast as the line allows
    Press(*trend, "Button1");
    ASSERT_TRUE(WaitUntil([&] { return Rows(*trend) >= 5; }));
    const std::uint64_t before = Rows(*trend);
    // The instant-values window shares the connection while sampling runs. Its status must reach
    // the success text for code 0, with the leading space its panel adds.
    zktest::WithMenuDialog<QDialog>(*window, "OkamAIN2", [](QDialog& dialog) {
        const QString success =
            QString::fromStdString(" " + zk::DriverErrorString(zk::ikLanConverter, 0));
        EXPECT_TRUE(WaitUntil([&] { return Text(dialog, "StatusPanel0") == success; }));
        EXPECT_TRUE(Text(dialog, "Label25").endsWith(" V"));
        zktest::Click(dialog, "Button1");
    });
    // More than 5 further rows show that sampling kept going around the other window.
    EXPECT_TRUE(WaitUntil([&] { return Rows(*trend) > before + 5; }));
    // "nezdařených hodnot: 0": sharing the line cost no failed samples.
    EXPECT_NE(Text(*trend, "ResolutionLabel").indexOf(QString::fromUtf8("nezdařených hodnot: 0")),
              -1)
        << Text(*trend, "ResolutionLabel").toStdString();
}

// In the traffic window the sampling is the trend window's, not the
// program's: the range read at the start and every sample carry its name.
TEST_F(QtTrendWindow, ItsSamplingIsNamedInTheTraceByTheWindow) {
    zk::StartTrace();
    const zk::TraceRing& ring = *zk::ProcessTraceRing();
    // Records claimed before this mark belong to earlier tests. Only slots from here on are
    // checked.
    const std::uint64_t mark = ring.Claimed();
    Choose(*trend, {"AIN0", "DIN0"});
    Press(*trend, "Button1");
    ASSERT_TRUE(WaitUntil([&] { return Rows(*trend) >= 3; }));
    // The second press stops sampling before the trace stops, so no exchange is left half-traced.
    Press(*trend, "Button1");
    zk::StopTrace();

    std::size_t exchanges = 0;
    zk::TraceRecord r;
    for (std::uint64_t s = mark; s < ring.Claimed(); ++s) {
        // Each slot must still be readable, meaning none was overwritten during the run.
        ASSERT_EQ(ring.Read(s, r), zk::TraceRing::ReadResult::Ok) << s;
        EXPECT_STREQ(r.Caller, "Servis / Průběh hodnot") << s;
        // Every record must carry the window's caller name, but only exchanges are counted.
        if (r.Operation == zk::TraceOperation::Exchange) ++exchanges;
    }
    EXPECT_GE(exchanges, 1u + 3u * 2u);  // the range, then AIN0 and DIN0 per row
}

TEST_F(QtTrendWindow, ExportsWhatIsInMemoryAndThePlot) {
    Choose(*trend, {"AIN0", "AIN6"});
    Press(*trend, "Button1");
    ASSERT_TRUE(WaitUntil([&] { return Rows(*trend) >= 5; }));
    Press(*trend, "Button1");  // stopped: the rows in memory stay
    // The count is taken after stopping, so it matches what the export below writes.
    const std::uint64_t rows = Rows(*trend);

    nextFile = files.Path() + "/pamet.csv";
    Press(*trend, "Button3");
    std::ifstream in(nextFile);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    ASSERT_GT(lines.size(), 6u);
    EXPECT_EQ(lines[3], "# kanál;AIN0;rozsah;+/- 10V ss;jednotka;V");
    EXPECT_EQ(lines[4], "# kanál;AIN6;rozsah;+/- 25mA ss;jednotka;mA");
    EXPECT_EQ(lines[5], "cas_utc;ms;AIN0 [V];AIN0 stav;AIN6 [mA];AIN6 stav;chyby");
    EXPECT_EQ(lines.size() - 6, rows);

    nextFile = files.Path() + "/graf.png";
    Press(*trend, "Button4");
    QImage image;
    ASSERT_TRUE(image.load(QString::fromStdString(nextFile)));
    // The PNG has the plot widget's own size.
    EXPECT_EQ(image.size(), QtChild<zk::TrendPlotWidget>(trend, "Plot1")->size());
    // Each export asked exactly once for a file, CSV first and then PNG.
    EXPECT_EQ(asked, (std::vector<std::string>{"Export CSV", "Export PNG"}));
}

// The process may write files of a few kilobytes only, for the scope.
class FileSizeLimit {
public:
    // Only the soft limit is lowered. The saved hard limit stays as it was, which lets the
    // destructor raise the soft limit back.
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved_);
        rlimit limit = saved_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    // The limit is restored when the object leaves its scope.
    ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &saved_); }

private:
    rlimit saved_{};
};

TEST_F(QtTrendWindow, AFailedLogWriteSaysSoAndSamplingGoesOn) {
    Choose(*trend, {"AIN0", "AIN1", "AIN2", "AIN3", "AIN4", "AIN5"});
    QtChild<QComboBox>(trend, "ComboBox1")->setCurrentIndex(0);  // 50 ms
    Press(*trend, "Button1");
    ASSERT_TRUE(WaitUntil([&] { return Rows(*trend) >= 2; }));

    nextFile = files.Path() + "/zaznam.csv";
    // The message box, once it is up: read and closed (it runs its own
    // event loop, from the window's timer).
    QString message;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            message = box->text();
            box->accept();
        }
    });
    // The timer is started before logging begins, so it is already polling when the box appears.
    closer.start(20);
    {
        // The limit covers only this block. It is lifted once the message has been seen, before
        // file_size and the checks that follow.
        const FileSizeLimit limit(6000);
        Press(*trend, "Button2");
        EXPECT_EQ(QtChild<QPushButton>(trend, "Button2")->text(), "Zastavit záznam");
        // With 6 channels every 50 ms, the log reaches 6000 bytes well within the 15 s allowed.
        EXPECT_TRUE(WaitUntil([&] { return !message.isEmpty(); }, 15000));
    }
    closer.stop();
    EXPECT_NE(message.indexOf("zaznam.csv"), -1) << message.toStdString();
    EXPECT_NE(message.indexOf("zastaven"), -1) << message.toStdString();
    // The same message shows in the status panel, prefixed with a space, and in LogLabel.
    EXPECT_EQ(Text(*trend, "StatusPanel0"), " " + message);
    EXPECT_EQ(Text(*trend, "LogLabel"), message);
    EXPECT_EQ(QtChild<QPushButton>(trend, "Button2")->text(),
              QString::fromUtf8("Záznam do souboru…"));
    // Nothing was written past the limit.
    EXPECT_LE(std::filesystem::file_size(nextFile), 6000u);
    const std::uint64_t before = Rows(*trend);
    // After the log stopped, sampling goes on: more than 3 further rows, and Button1 still reads
    // "Zastavit".
    EXPECT_TRUE(WaitUntil([&] { return Rows(*trend) > before + 3; }));
    EXPECT_EQ(QtChild<QPushButton>(trend, "Button1")->text(), "Zastavit");
}

}  // namespace
