// The real calibration window: opened from the main menu over a connection
// to the simulator, one input calibrated through its widgets.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <cmath>
#include <functional>

#include "CalibratedReading.h"
#include "QtMainWindowFixture.h"
#include "QtTestSupport.h"
#include "TempFolder.h"
#include "core/SettingsFile.h"
#include "protocol/CalibrationLayout.h"
#include "ui/qt/CalibrationDialog.h"
#include "ui/qt/ConnectionDialog.h"
#include "ui/qt/MainWindow.h"
#include "ui/qt/QtPlatform.h"

namespace {

using zktest::Click;
using zktest::QtChild;

// The choice is made as a user makes it, with Down pressed the given number of times from the
// current item.
void Choose(QDialog& dialog, const char* list, int downs) {
    auto* box = QtChild<QComboBox>(&dialog, list);
    box->setFocus();
    for (int i = 0; i < downs; ++i) QTest::keyClick(box, Qt::Key_Down);
}

// The text of the label whose buddy the field is: its accessible name.
QString LabelOf(QWidget* field) {
    // The search covers every label in the field's top-level window.
    for (const QLabel* label : field->window()->findChildren<QLabel*>())
        if (label->buddy() == field) return label->text();
    return {};
}

QString U(const char* utf8) { return QString::fromUtf8(utf8); }

class QtCalibration : public zktest::QtMainWindowFixture {};

TEST_F(QtCalibration, OneCalibrationThroughTheWindow) {
    // The calibration item is enabled before any connection is made.
    EXPECT_TRUE(QtChild<QAction>(window.get(), "Kalibracevstup1")->isEnabled());

    // The USB converter: no line parameters.
    zktest::WithMenuDialog<zk::ConnectionDialog>(*window, "Pipojen1", [](QDialog& dialog) {
        // The interface's enum value is used as the number of Down presses, so the list order
        // follows the enum.
        Choose(dialog, "ComboBox2", zk::ikUsbConverter);
        Click(dialog, "Button1");
        Click(dialog, "Button2");
    });
    // The connection window leaves the record connected after set-up and Cancel.
    ASSERT_TRUE(window->Logic().Data()->Connected);

    // AIN2 of the ZK-4411, a voltage input, reads 1.234 % high and 7.3 mV low.
    ASSERT_TRUE(Sim().SetInputSkew(1, 2, {1.01234, -7.3}));
    ASSERT_TRUE(Sim().SetAnalogSignal(1, 2, {zksim::SignalShape::Constant, 0.0}));

    zktest::WithMenuDialog<
        zk::CalibrationDialog>(*window, "Kalibracevstup1", [&](zk::CalibrationDialog& dialog) {
        EXPECT_EQ(dialog.windowTitle(), U("Kalibrace vstupů"));
        const std::pair<const char*, const char*> fields[] = {{"ComboBox2", "Kalibrovaný vstup"},
                                                              {"ComboBox1", "Kalibrovaný rozsah"},
                                                              {"Edit2", "Zadaná hodnota [V, mA]"},
                                                              {"Edit3", "Okamžitá hodnota"},
                                                              {"Memo1", "Pokyn"}};
        for (const auto& [name, label] : fields)
            EXPECT_EQ(LabelOf(QtChild<QWidget>(&dialog, name)), U(label)) << name;
        auto* memo = QtChild<QPlainTextEdit>(&dialog, "Memo1");
        EXPECT_EQ(memo->toPlainText(),
                  U("Vyber kalibrovaný vstup a rozsah, stiskni tlačítko Kalibrace."));
        EXPECT_EQ(QtChild<QLineEdit>(&dialog, "Edit2")->text(), "0,0");

        Choose(dialog, "ComboBox2", 2);  // AIN2
        // No key is pressed, so the first range stays chosen.
        Choose(dialog, "ComboBox1", 0);  // "+/- 10V ss"
        Click(dialog, "Button1");
        EXPECT_TRUE(memo->toPlainText().endsWith(U(
            " Kalibrace vstupu AIN2 (+/- 10V ss) \n\nZkratuj vstup a stiskni tlačítko Potvrzení.")))
            << memo->toPlainText().toStdString();
        // Confirming the short circuit moves on to the step that asks for a voltage.
        Click(dialog, "Button2");
        EXPECT_TRUE(memo->toPlainText().endsWith(U("napětí a stiskni tlačítko Potvrzení.")));

        ASSERT_TRUE(Sim().SetAnalogSignal(1, 2, {zksim::SignalShape::Constant, 9.0}));
        auto* entered = QtChild<QLineEdit>(&dialog, "Edit2");
        entered->selectAll();
        // The value is typed with the system decimal separator, so it parses under any locale.
        QTest::keyClicks(entered, QString::fromStdString("9" + zk::SystemDecimalSeparator() + "0"));
        Click(dialog, "Button2");
        const QStringList lines = memo->toPlainText().split('\n');
        ASSERT_GE(lines.size(), 6);
        // The fifth line from the end is checked.
        EXPECT_EQ(lines.end()[-5], U("Vstup zkalibrován."));
        // The status is cleared to a single space.
        EXPECT_EQ(dialog.StatusPanel()->text(), " ");

        // The block of AIN2 in range 0 is in the module: the readings -7.3 and
        // 9103.8 mV give gain 1.0123444 and code 10123.444 + 0.5 to 10124
        // (0x278C). The live value shows the applied 9 V.
        const std::uint16_t start = zk::CalBlockAddress(2, 0);
        // The code is stored low byte first at offsets 2 and 3 of the block: 0x278C becomes 0x8C,
        // then 0x27.
        EXPECT_EQ(Sim().ConfigByte(1, start + 2), 0x8C);
        EXPECT_EQ(Sim().ConfigByte(1, start + 3), 0x27);
        auto* live = QtChild<QLineEdit>(&dialog, "Edit3");
        // The helper's tolerance is in mV, and dividing by 1000 gives volts to match the live
        // text.
        const double tolerance = zktest::CalibratedReadingTolerance(9000, 9111.1, 10124) / 1000;
        // The live value may not show the new calibration at once, so it is polled for up to 3000
        // ms.
        EXPECT_TRUE(zktest::WaitUntil(
            [&] { return std::fabs(QLocale::system().toDouble(live->text()) - 9.0) <= tolerance; },
            3000))
            << live->text().toStdString();

        // Button3 closes the dialog, and the wait lets that happen before the helper returns.
        Click(dialog, "Button3");
        EXPECT_TRUE(zktest::WaitUntil([&] { return !dialog.isVisible(); }, 3000));
    });
}

}  // namespace
