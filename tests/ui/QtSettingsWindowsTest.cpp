// The settings windows as Qt dialogs, opened from the main window's menu
// over a connection to the simulator.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include "QtMainWindowFixture.h"
#include "QtTestSupport.h"
#include "TempFolder.h"
#include "comm/DriverLayer.h"
#include "core/SettingsFile.h"
#include "ui/ConnectionWindowLogic.h"
#include "ui/qt/AddressBaudDialog.h"
#include "ui/qt/AnalogSettingsDialog.h"
#include "ui/qt/DigitalSettingsDialog.h"
#include "ui/qt/MainWindow.h"

namespace {

using zktest::Click;
using zktest::QtChild;

// Fixture that builds on the main-window fixture and, before each test, opens a connection through
// ConnectionWindowLogic, the same logic the connection window uses. The settings dialogs then have
// a module to talk to.
class QtSettingsWindows : public zktest::QtMainWindowFixture {
protected:
    // The base SetUp has to run first, because `window` and its data only exist after it.
    void SetUp() override {
        QtMainWindowFixture::SetUp();
        // A connection to the simulator on COM port 1, as the connection
        // window sets it up.
        zk::TData& data = *window->Logic().Data();
        // `connection` is local to SetUp. The tests rely only on what it leaves behind in `data`.
        zk::ConnectionWindowLogic connection(host, &data);
        // The calls come in the order the window sees them: FormShow first, then the set-up
        // button.
        connection.FormShow();
        connection.Button1Click();
        // A fatal failure here makes gtest skip the test body, so no test runs against an unusable
        // connection.
        ASSERT_TRUE(zk::ConnectionUsable(data));
    }
    // Reads the dialog's status line. The expected status texts in the tests all begin with a
    // space.
    QString Status(QDialog& dialog) { return QtChild<QLabel>(&dialog, "Panel1")->text(); }

    // Host whose callbacks all do nothing. The decimal separator is fixed at ".", so the outcome
    // does not depend on the machine's locale. As a member, it lives as long as the fixture.
    struct : zk::WindowHost {
        void ShowStatus(int, const std::string&) override {}
        void ProcessPendingEvents() override {}
        void Sleep(unsigned) override {}
        void StartTimer(unsigned) override {}
        void StopTimer() override {}
        std::string DecimalSeparator() const override { return "."; }
        void CloseWindow() override {}
    } host;
};

// Reading the module shows the simulator's address 1 and 9600 Bd. An address of 300 is then
// refused with a range message, and Button4 closes the window.
TEST_F(QtSettingsWindows, AddressWindowReadsTheModuleAndRefusesABadAddress) {
    zktest::WithMenuDialog<zk::AddressBaudDialog>(
        *window, "AdresaRychlost1", [&](zk::AddressBaudDialog& dialog) {
            EXPECT_EQ(dialog.windowTitle(),
                      QString::fromUtf8("Nastavení komunikační adresy a rychlosti"));
            // With Edit1 as Label1's buddy, the label's shortcut moves the focus to the address
            // field.
            EXPECT_EQ(QtChild<QLabel>(&dialog, "Label1")->buddy(),
                      QtChild<QLineEdit>(&dialog, "Edit1"));
            Click(dialog, "Button2");
            EXPECT_EQ(Status(dialog), QString::fromUtf8(" Konfigurace přečtena."));
            EXPECT_EQ(QtChild<QLineEdit>(&dialog, "Edit1")->text(), "1");
            EXPECT_EQ(QtChild<QComboBox>(&dialog, "ComboBox1")->currentText(), "9600 Bd");

            auto* address = QtChild<QLineEdit>(&dialog, "Edit1");
            // Selecting everything first makes the typed "300" replace the "1" that was read,
            // rather than produce "1300".
            address->selectAll();
            QTest::keyClicks(address, "300");
            Click(dialog, "Button1");
            EXPECT_EQ(Status(dialog),
                      QString::fromUtf8(" Adresa modulu musí být v rozsahu 0-255."));
            // Once Button4 has hidden the dialog, WithMenuDialog finds it invisible and does not
            // reject it a second time.
            Click(dialog, "Button4");
            EXPECT_TRUE(zktest::WaitUntil([&] { return !dialog.isVisible(); }, 2000));
        });
}

// The second entry chosen for AIN7 is written to the module. The test then checks that the
// simulator and the program's config image both hold 13.
TEST_F(QtSettingsWindows, AnalogWindowWritesARangeIntoTheModule) {
    zktest::WithMenuDialog<zk::AnalogSettingsDialog>(
        *window, "NastavAIN1", [&](zk::AnalogSettingsDialog& dialog) {
            auto* ain7 = QtChild<QComboBox>(&dialog, "ComboBox8");
            EXPECT_EQ(ain7->count(), 2);  // a current input of the ZK-4411
            // AIN0's list has 12 entries, against AIN7's 2.
            EXPECT_EQ(QtChild<QComboBox>(&dialog, "ComboBox1")->count(), 12);
            EXPECT_EQ(QtChild<QLabel>(&dialog, "LabelAin7")->text(), "AIN7");
            ain7->setFocus();
            // Key_Down with the focus on the combo box moves the choice from the first entry to
            // the second, as a user would.
            QTest::keyClick(ain7, Qt::Key_Down);
            EXPECT_EQ(ain7->currentText(), "20 mA st");
            Click(dialog, "Button1");
            EXPECT_EQ(Status(dialog), QString::fromUtf8(" Konfigurace zapsána."));
            // WithMenuDialog rejects the dialog after this lambda only if Button3 left it visible.
            Click(dialog, "Button3");
        });
    // These checks run after the dialog has closed. Byte 7 of module 1 in the simulator must hold
    // the same 13 that the program keeps in InputRange[7].
    EXPECT_EQ(Sim().ConfigByte(1, 7), 13);
    EXPECT_EQ(window->Logic().Data()->ConfigImage.InputRange[7], 13);
}

// The digital dialog's group title and box labels are checked. Ticking DOUT31 and writing must set
// the matching bit in the simulator.
TEST_F(QtSettingsWindows, DigitalWindowHasItsGroupsAndWritesABox) {
    zktest::WithMenuDialog<zk::DigitalSettingsDialog>(
        *window, "NastavDIO1", [&](zk::DigitalSettingsDialog& dialog) {
            EXPECT_EQ(QtChild<QGroupBox>(&dialog, "GroupBox3")->title(),
                      QString::fromUtf8(" Počáteční stav DOUT "));
            auto* dout31 = QtChild<QCheckBox>(&dialog, "CheckBox96");
            EXPECT_EQ(dout31->text(), "DOUT31");
            EXPECT_FALSE(dout31->isChecked());
            // CheckBox1 starts ticked and DOUT31 starts clear, which shows the boxes were not all
            // filled alike.
            EXPECT_TRUE(QtChild<QCheckBox>(&dialog, "CheckBox1")->isChecked());
            // Two columns of 16: DIN16 stands beside DIN0.
            EXPECT_EQ(QtChild<QCheckBox>(&dialog, "CheckBox17")->y(),
                      QtChild<QCheckBox>(&dialog, "CheckBox1")->y());
            // The click lands 4 pixels in from the left edge, at half the height, where the box
            // itself is drawn.
            QTest::mouseClick(dout31, Qt::LeftButton, {}, QPoint(4, dout31->height() / 2));
            EXPECT_TRUE(dout31->isChecked());
            Click(dialog, "Button1");
            EXPECT_EQ(Status(dialog), QString::fromUtf8(" Konfigurace zapsána."));
        });
    // DOUT31 is bit 31 mod 8 = 7 of its byte, hence 0x80. The exact match shows that no other bit
    // of that byte was set.
    EXPECT_EQ(Sim().ConfigByte(1, 41), 0x80);
}

// Each window opens in the middle of the screen, wherever the main window
// stands.
TEST_F(QtSettingsWindows, WindowsOpenInTheMiddleOfTheScreen) {
    // With the main window in the corner, a dialog centred on its parent would miss the screen's
    // centre, so this case tells the two placements apart.
    window->move(0, 0);
    for (const char* item : {"AdresaRychlost1", "NastavAIN1", "NastavDIO1", "Kalibracevstup1",
                             "OkamAIN2", "OkamCNT", "OkamDIN2", "OkamDOUT1", "Statusregistr1"}) {
        // QDialog as the type lets each of the nine different dialogs match.
        zktest::WithMenuDialog<QDialog>(*window, item, [&](QDialog& dialog) {
            // availableGeometry leaves out panels and taskbars, and frameGeometry includes the
            // title bar. The 2-pixel Manhattan tolerance absorbs rounding when a size is odd.
            const QRect screen = dialog.screen()->availableGeometry();
            const QRect frame = dialog.frameGeometry();
            EXPECT_LE((frame.center() - screen.center()).manhattanLength(), 2)
                << item << ": centre " << frame.center().x() << "," << frame.center().y()
                << ", screen's " << screen.center().x() << "," << screen.center().y();
        });
    }
}

}  // namespace
