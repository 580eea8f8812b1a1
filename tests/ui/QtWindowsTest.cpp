// The real Qt windows: the main window opens the connection window, the user
// sets up a connection to the simulator, the status bar shows the module, and
// the settings written at exit are read at the next start.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>

#include "FileBytes.h"
#include "QtTestSupport.h"
#include "RecordingDriver.h"
#include "SimulatorFixture.h"
#include "TempFolder.h"
#include "comm/DriverLayer.h"
#include "core/SettingsFile.h"
#include "ui/qt/ConnectionDialog.h"
#include "ui/qt/MainWindow.h"

namespace {

using zktest::Click;
using zktest::QtChild;

using Panels = std::vector<QString>;

// Returns the texts of the main window's four status panels, in order.
Panels PanelsOf(const zk::MainWindow& window) {
    Panels texts;
    for (int i = 0; i < 4; ++i) texts.push_back(window.StatusPanel(i)->text());
    return texts;
}

QString Panel1(QDialog& dialog) { return QtChild<QLabel>(&dialog, "Panel1")->text(); }

// Fixture with one simulated module at address 5 and 19200 Bd, with settings kept in a temporary
// folder.
class QtWindows : public zktest::SimulatorFixture {
protected:
    void SetUp() override {
        zksim::SimulatorOptions options;
        options.Modules[0].Address = 5;
        options.Modules[0].BaudCode = 5;  // 19200 Bd
        StartSimulator(options);
        zk::SetSettingsFolder(settings.Path());
    }
    void TearDown() override {
        // The default settings folder is restored before the simulator stops, so later tests do
        // not write into the deleted temporary folder.
        zk::SetSettingsFolder({});
        SimulatorFixture::TearDown();
    }
    zktest::TempFolder settings;
};

TEST_F(QtWindows, ConnectThroughTheWindowsAndKeepTheSettings) {
    {
        zk::MainWindow window;
        window.show();
        EXPECT_EQ(window.windowTitle(),
                  QString::fromUtf8(" ZK-4410,4411,4412  (v.1.03) -  nastavení modulu"));
        // Before any connection, the panels show only their captions.
        EXPECT_EQ(PanelsOf(window), (Panels{" Modul", " Adresa", " Rychlost", ""}));
        EXPECT_TRUE(QtChild<QAction>(&window, "Pipojen1")->isEnabled());
        // All nine settings and read-out items are enabled before a connection exists.
        for (const char* item : {"AdresaRychlost1", "NastavAIN1", "NastavDIO1", "Kalibracevstup1",
                                 "OkamAIN2", "OkamCNT", "OkamDIN2", "OkamDOUT1", "Statusregistr1"})
            EXPECT_TRUE(QtChild<QAction>(&window, item)->isEnabled()) << item;

        zktest::WithMenuDialog<zk::ConnectionDialog>(window, "Pipojen1", [](QDialog& dialog) {
            EXPECT_EQ(dialog.windowTitle(), QString::fromUtf8(" Připojení modulu"));
            EXPECT_EQ(Panel1(dialog), QString::fromUtf8("Připojení modulu dosud neinicializováno"));
            // The serial interface is the default, so only its field shows. The LAN port field and
            // ComboBox3 are hidden.
            EXPECT_TRUE(QtChild<QLineEdit>(&dialog, "Edit2")->isVisible());
            EXPECT_FALSE(QtChild<QLineEdit>(&dialog, "Edit3")->isVisible());
            EXPECT_FALSE(QtChild<QComboBox>(&dialog, "ComboBox3")->isVisible());

            auto* address = QtChild<QLineEdit>(&dialog, "Edit1");
            address->selectAll();
            QTest::keyClicks(address, "5");
            auto* speed = QtChild<QComboBox>(&dialog, "ComboBox1");
            speed->setFocus();
            QTest::keyClick(speed, Qt::Key_Down);  // 9600 -> 19200 Bd
            // Button1 sets up the connection, and Button2 closes the dialog afterwards.
            Click(dialog, "Button1");
            EXPECT_TRUE(Panel1(dialog).startsWith(
                QString::fromUtf8("Připojení úspěšně inicializováno. Připojen modul   ZK-4411")));
            Click(dialog, "Button2");
        });
        const Panels panels = PanelsOf(window);
        // The module's name and version appear in the first panel.
        EXPECT_TRUE(panels[0].startsWith(" Modul  ZK-4411") && panels[0].endsWith(" v.1.03"))
            << panels[0].toStdString();
        EXPECT_EQ(panels[1], " Adresa  5");
        EXPECT_EQ(panels[2], " Rychlost  19200Bd");
        ASSERT_TRUE(window.Logic().Data()->Connected);

        // "&Konec": the window closes once the menu handler has returned.
        QtChild<QAction>(&window, "Konec2")->trigger();
        EXPECT_TRUE(zktest::WaitUntil([&] { return !window.isVisible(); }));
        // After "&Konec" the window has let go of its data and unloaded the driver.
        EXPECT_EQ(window.Logic().Data(), nullptr);
        EXPECT_FALSE(zk::DriverLoaded());
    }
    const std::string file = zktest::ReadFileBytes(zk::SettingsFilePath());
    EXPECT_NE(file.find("Adresa=5"), std::string::npos) << file;
    EXPECT_NE(file.find("Rychlost=19200"), std::string::npos) << file;

    // A new window reads the settings file when it is constructed, before any connection.
    zk::MainWindow next;
    next.show();
    ASSERT_NE(next.Logic().Data(), nullptr);
    EXPECT_EQ(next.Logic().Data()->ModuleAddress, 5);
    EXPECT_EQ(next.Logic().Data()->BaudRate, 19200u);
    zktest::WithMenuDialog<zk::ConnectionDialog>(next, "Pipojen1", [](QDialog& dialog) {
        EXPECT_EQ(QtChild<QLineEdit>(&dialog, "Edit1")->text(), "5");
        EXPECT_EQ(QtChild<QComboBox>(&dialog, "ComboBox1")->currentText(), "19200 Bd");
        // The connection's status is not kept between runs.
        EXPECT_EQ(Panel1(dialog), QString::fromUtf8("Připojení modulu dosud neinicializováno"));
    });
    // The module's name is not known without a connection, so only the address and speed come back
    // from the file.
    EXPECT_EQ(PanelsOf(next), (Panels{" Modul  ", " Adresa  5", " Rychlost  19200Bd", ""}));
}

TEST_F(QtWindows, ChoosingTheLanConverterShowsItsRows) {
    zk::MainWindow window;
    window.show();
    zktest::WithMenuDialog<zk::ConnectionDialog>(window, "Pipojen1", [this](QDialog& dialog) {
        auto* kind = QtChild<QComboBox>(&dialog, "ComboBox2");
        kind->setFocus();
        // Pressing Key_Down ikLanConverter times from the first entry selects the entry whose
        // index equals ikLanConverter.
        for (int i = 0; i < zk::ikLanConverter; ++i) QTest::keyClick(kind, Qt::Key_Down);
        EXPECT_EQ(QtChild<QLabel>(&dialog, "Label3")->text(), "IP adresa");
        EXPECT_EQ(QtChild<QLineEdit>(&dialog, "Edit2")->text(), "127.0.0.1");
        EXPECT_TRUE(QtChild<QLineEdit>(&dialog, "Edit3")->isVisible());
        EXPECT_TRUE(QtChild<QLineEdit>(&dialog, "Edit4")->isVisible());
        EXPECT_FALSE(QtChild<QWidget>(&dialog, "RadioButton1")->isVisible());

        auto* port = QtChild<QLineEdit>(&dialog, "Edit3");
        port->selectAll();
        // The simulator's UDP port replaces the default port.
        QTest::keyClicks(port, QString::number(UdpPort()));
        auto* address = QtChild<QLineEdit>(&dialog, "Edit1");
        address->selectAll();
        QTest::keyClicks(address, "5");
        Click(dialog, "Button1");
        EXPECT_TRUE(Panel1(dialog).endsWith(" v.1.03")) << Panel1(dialog).toStdString();
    });
    EXPECT_TRUE(window.StatusPanel(0)->text().startsWith(" Modul  ZK-4411"));
    EXPECT_EQ(window.Logic().Data()->InterfaceType, zk::ikLanConverter);
}

// The recording driver answers with bytes that contain a zero. The window shows the zero escaped
// as "\x00", while ModuleName keeps the raw bytes.
TEST(QtWindowsRecording, ACharacterCodeZeroDoesNotCutTheModuleName) {
    zktest::TempFolder settings;
    zk::SetSettingsFolder(settings.Path());
    zk::SetDriverSearchFolder(zktest::kRecordingFolder);
    zktest::RecordingDriver com("ZKCOM.DLL");
    // This reply is what the driver gives back for the module's name.
    com.SetSend(0, 0, {'A', 0, 'B', 'C'});
    {
        zk::MainWindow window;
        window.show();
        zktest::WithMenuDialog<zk::ConnectionDialog>(window, "Pipojen1", [](QDialog& dialog) {
            Click(dialog, "Button1");
            EXPECT_EQ(Panel1(dialog),
                      "Připojení úspěšně inicializováno. Připojen modul   "
                      "A\\x00BCA\\x00BC v.A\\x00BC");
        });
        EXPECT_EQ(window.StatusPanel(0)->text(), " Modul  A\\x00BCA\\x00BC v.A\\x00BC");
        // The explicit length of 15 is needed because a std::string built from a char pointer
        // alone would stop at the first zero and hold only "A".
        EXPECT_EQ(window.Logic().Data()->ModuleName, std::string("A\0BCA\0BC v.A\0BC", 15));
    }
    // Destroying the main window unclosed still ends the connection.
    EXPECT_EQ(com.CallsOf("Done").size(), 1u);
    // The default folders are restored so that later tests find the real driver and settings.
    zk::SetDriverSearchFolder({});
    zk::SetSettingsFolder({});
}

// Return presses "Inicializace připojení" wherever the focus is but on a
// button; Escape closes the window.
TEST(QtWindowsRecording, ReturnSetsUpAndEscapeCloses) {
    zktest::TempFolder settings;
    zk::SetSettingsFolder(settings.Path());
    zk::SetDriverSearchFolder(zktest::kRecordingFolder);
    zktest::RecordingDriver com("ZKCOM.DLL");
    com.SetSend(0, 0, {'Z', 'K', '-', '4'});
    {
        zk::MainWindow window;
        window.show();
        bool closedByEscape = false;
        zktest::WithMenuDialog<zk::ConnectionDialog>(window, "Pipojen1", [&](QDialog& dialog) {
            std::size_t setUps = 0;
            for (const char* field : {"Edit1", "Edit2", "ComboBox1"}) {
                auto* widget = QtChild<QWidget>(&dialog, field);
                widget->setFocus();
                QTest::keyClick(widget, Qt::Key_Return);
                EXPECT_EQ(com.CallsOf("Init").size(), ++setUps) << field;
                EXPECT_TRUE(Panel1(dialog).startsWith(
                    QString::fromUtf8("Připojení úspěšně inicializováno.")))
                    << field << ": " << Panel1(dialog).toStdString();
            }
            QTest::keyClick(&dialog, Qt::Key_Escape);
            // Visibility is read right after the key press, before WithMenuDialog could reject the
            // dialog itself.
            closedByEscape = !dialog.isVisible();
        });
        EXPECT_TRUE(closedByEscape);
        EXPECT_TRUE(window.Logic().Data()->Connected);  // closing the window keeps the connection
    }
    zk::SetDriverSearchFolder({});
    zk::SetSettingsFolder({});
}

}  // namespace
