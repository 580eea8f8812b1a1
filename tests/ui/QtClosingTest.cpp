// Closing the main window: settings that cannot be saved are told in a
// message box; SIGTERM and SIGHUP close the window as the user would.
#include <gtest/gtest.h>
#include <signal.h>

#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <functional>

#include "FileBytes.h"
#include "QtTestSupport.h"
#include "ScopedEnv.h"
#include "TempFolder.h"
#include "core/SettingsFile.h"
#include "ui/qt/CloseOnSignals.h"
#include "ui/qt/MainWindow.h"

namespace {

// The text of each message box that comes up, closed again at once.
class MessageBoxWatch {
public:
    MessageBoxWatch() { Poll(); }
    const std::vector<QString>& Texts() const { return texts_; }

private:
    void Poll() {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            box != nullptr && box->isVisible()) {
            texts_.push_back(box->text());
            box->accept();
        }
        QTimer::singleShot(10, &context_, [this] { Poll(); });
    }
    QObject context_;
    std::vector<QString> texts_;
};

TEST(QtClosing, SettingsThatCannotBeSavedAreToldBeforeTheyAreLost) {
    zk::SetSettingsFolder("/proc");  // even root cannot create a file there
    zktest::ScopedEnv config("XDG_CONFIG_HOME", "/proc/no-such-folder");
    MessageBoxWatch boxes;
    zk::MainWindow window;
    window.show();
    window.close();
    EXPECT_FALSE(window.isVisible());
    ASSERT_EQ(boxes.Texts().size(), 1u);
    EXPECT_TRUE(boxes.Texts()[0].startsWith(QString::fromUtf8(
        "Nastavení připojení nelze uložit do souboru /proc/no-such-folder/zksetup/zksetup.ini: ")))
        << boxes.Texts()[0].toStdString();
    zk::SetSettingsFolder({});
}

TEST(QtClosing, TerminationSignalsCloseTheWindowAndSaveTheSettings) {
    for (const int signal : {SIGTERM, SIGHUP}) {
        zktest::TempFolder settings;
        zk::SetSettingsFolder(settings.Path());
        zk::MainWindow window;
        zk::CloseOnSignals closeOnSignals([&window] { window.CloseOnSignal(); });
        window.show();
        window.Logic().Data()->ModuleAddress = 42;
        raise(signal);
        EXPECT_TRUE(zktest::WaitUntil([&] { return !window.isVisible(); }, 5000));
        EXPECT_EQ(window.Logic().Data(), nullptr) << signal;
        EXPECT_NE(zktest::ReadFileBytes(settings.Path() + "/zksetup.ini").find("Adresa=42"),
                  std::string::npos)
            << signal;
        zk::SetSettingsFolder({});
    }
}

}  // namespace
