// The live-value windows as the user meets them: opened from the main menu
// over a connection to the simulator, values arriving while they are open.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>

#include "QtMainWindowFixture.h"
#include "QtTestSupport.h"
#include "TempFolder.h"
#include "comm/DriverLayer.h"
#include "core/SettingsFile.h"
#include "ui/qt/MainWindow.h"

namespace {

using zktest::Click;
using zktest::QtChild;

QString Text(QDialog& dialog, const char* label) { return QtChild<QLabel>(&dialog, label)->text(); }
QString Status(QDialog& dialog) { return Text(dialog, "StatusPanel0"); }

using zktest::WaitUntil;

// Every text the status panel shows, sampled by a timer (which also runs
// while a window pauses).
class StatusRecorder {
public:
    explicit StatusRecorder(QDialog& dialog) {
        QObject::connect(&timer_, &QTimer::timeout, [this, &dialog] {
            const QString text = Status(dialog);
            if (Texts.empty() || Texts.back().first != text)
                Texts.emplace_back(text, clock_.elapsed());
        });
        clock_.start();
        timer_.start(5);
    }
    // When the text was first seen after `after`; -1 when it was not.
    qint64 Seen(const QString& text, qint64 after = -1) const {
        for (const auto& [shown, at] : Texts)
            if (shown == text && at > after) return at;
        return -1;
    }
    std::vector<std::pair<QString, qint64>> Texts;

private:
    QTimer timer_;
    QElapsedTimer clock_;
};

// Chooses the menu item and, once its window (of Designer class `form`) is
// up, lets `user` work with it; closes it with its Cancel button if the user
// left it open. Returns when the window has closed.
void WithWindow(zk::MainWindow& main, const char* item, const char* form, const char* cancel,
                const std::function<void(QDialog&)>& user) {
    bool ran = false;
    std::function<void()> poll = [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr || !dialog->isVisible() || dialog->objectName() != form) {
            QTimer::singleShot(10, poll);
            return;
        }
        ran = true;
        user(*dialog);
        if (dialog->isVisible()) Click(*dialog, cancel);
    };
    QTimer::singleShot(0, poll);
    QtChild<QAction>(&main, item)->trigger();
    EXPECT_TRUE(ran) << item;
}

class QtLiveWindows : public zktest::QtMainWindowFixture {
protected:
    void SetUp() override {
        QtMainWindowFixture::SetUp();
        // Set up a connection over the LAN converter through the connection window.
        zk::TData& data = *window->Logic().Data();
        data.InterfaceType = zk::ikLanConverter;
        data.UdpPort = UdpPort();
        WithWindow(*window, "Pipojen1", "TFormPripojeni", "Button2",
                   [](QDialog& dialog) { Click(dialog, "Button1"); });
        ASSERT_TRUE(zk::ConnectionUsable(data));
        success = QString::fromStdString(" " + zk::DriverErrorString(zk::ikLanConverter, 0));
    }
    void TearDown() override {
        window->close();
        QtMainWindowFixture::TearDown();
    }

    QString success;
};

TEST_F(QtLiveWindows, TheLiveValueMenuItemsAreEnabled) {
    for (const char* item : {"OkamAIN2", "OkamCNT", "OkamDIN2", "OkamDOUT1", "Statusregistr1"})
        EXPECT_TRUE(QtChild<QAction>(window.get(), item)->isEnabled()) << item;
}

TEST_F(QtLiveWindows, AnalogValuesArriveWithTheirUnits) {
    WithWindow(*window, "OkamAIN2", "TForm3", "Button1", [this](QDialog& dialog) {
        EXPECT_EQ(dialog.windowTitle(), QString::fromUtf8("Okamžité hodnoty analogových vstupů"));
        EXPECT_TRUE(WaitUntil([&] { return Status(dialog) == success; }))
            << Status(dialog).toStdString();
        EXPECT_TRUE(Text(dialog, "Label25").endsWith(" V"))
            << Text(dialog, "Label25").toStdString();  // AIN0
        EXPECT_TRUE(Text(dialog, "Label36").endsWith(" mA"))
            << Text(dialog, "Label36").toStdString();         // AIN11
        EXPECT_TRUE(Text(dialog, "Label39").endsWith(" V"));  // "2-0"
        EXPECT_EQ(Text(dialog, "Label15"), "2-0");
    });
}

TEST_F(QtLiveWindows, WrittenOutputsShowInTheDigitalInputs) {
    WithWindow(*window, "OkamDOUT1", "TForm9", "Button2", [this](QDialog& dialog) {
        EXPECT_EQ(QtChild<QCheckBox>(&dialog, "CheckBox32")->text(), "DOUT31");
        Click(dialog, "CheckBox1");
        Click(dialog, "CheckBox32");
        Click(dialog, "Button1");
        EXPECT_EQ(Status(dialog), QString::fromUtf8(" Data zapsána"));
        EXPECT_EQ(Sim().DigitalOutputs(1), 0x80000001u);
    });
    WithWindow(*window, "OkamDIN2", "TForm11", "Button1", [](QDialog& dialog) {
        EXPECT_TRUE(WaitUntil([&] { return Text(dialog, "Label64") == "1"; }));  // DIN31
        EXPECT_EQ(Text(dialog, "Label33"), "1");                                 // DIN0
        EXPECT_EQ(Text(dialog, "Label34"), "0");
    });
}

TEST_F(QtLiveWindows, VynulovatClearsTheShownStatusBits) {
    WithWindow(*window, "Statusregistr1", "TForm15", "Button1", [](QDialog& dialog) {
        EXPECT_EQ(Text(dialog, "Label5"), "PWR");
        EXPECT_TRUE(WaitUntil([&] { return Text(dialog, "Label37") == "1"; }));  // bit 4, PWR
        Click(dialog, "Button2");
        EXPECT_TRUE(WaitUntil([&] { return Text(dialog, "Label37") == "0"; }));
        EXPECT_EQ(Text(dialog, "Label38"), "0");  // bit 5, RST
    });
}

TEST_F(QtLiveWindows, CountersTakePresetsAndRun) {
    WithWindow(*window, "OkamCNT", "TForm4", "Button5", [this](QDialog& dialog) {
        EXPECT_TRUE(WaitUntil([&] { return Status(dialog) == success; }))
            << Status(dialog).toStdString();
        auto* preset = QtChild<QLineEdit>(&dialog, "Edit2");
        preset->selectAll();
        QTest::keyClicks(preset, "$FF");
        Click(dialog, "Button7");
        EXPECT_TRUE(WaitUntil([&] { return Text(dialog, "Label4") == "255"; }));

        Click(dialog, "Button1");  // start CNT0
        EXPECT_EQ(QtChild<QPushButton>(&dialog, "Button1")->text(), "Stop");
        EXPECT_TRUE(WaitUntil([&] { return Text(dialog, "Label3") != "0"; }));

        // An invalid preset: the message stays for the pause, then the
        // counters' status text replaces it.
        auto* wrong = QtChild<QLineEdit>(&dialog, "Edit1");
        wrong->selectAll();
        QTest::keyClicks(wrong, "1.5");
        const StatusRecorder recorder(dialog);
        Click(dialog, "Button6");
        const QString message = QString::fromUtf8(" Chyba hodnoty přednastavení CNT0");
        EXPECT_TRUE(WaitUntil([&] {
            return recorder.Seen(message) >= 0 &&
                   recorder.Seen(success, recorder.Seen(message)) >= 0;
        }));
        EXPECT_GE(recorder.Seen(success, recorder.Seen(message)) - recorder.Seen(message), 900);
    });
}

}  // namespace
