// The calibration record window as a Qt dialog against the simulator: opened
// from the "Servis" menu and from the calibration window, a record taken
// through its widgets, its certificate written, the reference remembered in
// the settings file.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <filesystem>

#include "FileBytes.h"
#include "QtMainWindowFixture.h"
#include "QtTestSupport.h"
#include "comm/ConnectionSetup.h"
#include "protocol/Win1250.h"
#include "service/CalibrationRecordFile.h"
#include "ui/qt/CalibrationDialog.h"
#include "ui/qt/CalibrationRecordDialog.h"

namespace {

using zktest::Click;
using zktest::QtChild;

// Literals with Czech letters are UTF-8 in the source, so they are converted as UTF-8.
QString U(const char* utf8) { return QString::fromUtf8(utf8); }

class QtCalibrationRecord : public zktest::QtMainWindowFixture {
protected:
    static void Type(QDialog& dialog, const char* edit, const QString& text) {
        auto* field = QtChild<QLineEdit>(&dialog, edit);
        // Everything is selected first, so the typed text replaces the old content.
        field->selectAll();
        // Letters beyond ASCII come as an input method puts them in.
        bool ascii = true;
        for (const QChar c : text) ascii = ascii && c.unicode() < 128;
        // ASCII text is typed key by key, through the widget's own key handling.
        if (ascii)
            QTest::keyClicks(field, text);
        else
            field->setText(text);
    }
    static QString Status(QDialog& dialog) {
        return QtChild<QLabel>(&dialog, "StatusPanel0")->text();
    }
    zktest::TempFolder records;
};

TEST_F(QtCalibrationRecord, ARecordThroughTheWindowWithItsCertificate) {
    zk::TData& data = *window->Logic().Data();
    // The main window's record is connected before the menu item opens the dialog.
    ASSERT_TRUE(zk::ConnectTo(data, {1, 4, 0, {}}, {}).Ok());
    ASSERT_TRUE(Sim().SetInputSkew(1, 0, {1.0, 2}));  // +2 mV: within 0.1 % of 20 V
    ASSERT_TRUE(Sim().SetAnalogSignal(1, 0, {zksim::SignalShape::Constant, 0.0}));
    std::string saved;
    // The helper opens the dialog from the named menu item and runs the lambda on it.
    zktest::WithMenuDialog<zk::CalibrationRecordDialog>(
        *window, "ProtokolKalibrace1", [&](zk::CalibrationRecordDialog& dialog) {
            EXPECT_EQ(dialog.windowTitle(), U("Protokol kalibrace"));
            EXPECT_EQ(QtChild<QLabel>(&dialog, "Label17")->buddy(),
                      QtChild<QLineEdit>(&dialog, "Edit14"));
            EXPECT_EQ(QtChild<QLabel>(&dialog, "Label23")->buddy(),
                      QtChild<QTableWidget>(&dialog, "Grid1"));
            EXPECT_TRUE(QtChild<QLabel>(&dialog, "Label16")->isVisible());  // no due date yet
            Type(dialog, "Edit2", "50");
            Type(dialog, "Edit5", "2");
            Type(dialog, "Edit10", "4711");
            Type(dialog, "Edit11", "KL-1");
            Type(dialog, "Edit12", "31.12.2099");
            EXPECT_FALSE(QtChild<QLabel>(&dialog, "Label16")->isVisible());
            Type(dialog, "Edit14", U("Jana Nováková"));
            Type(dialog, "Edit16", QString::fromStdString(records.Path()));
            Click(dialog, "Button1");  // "Začít"
            EXPECT_FALSE(QtChild<QLineEdit>(&dialog, "Edit14")->isEnabled());
            // The expected text uses the system locale's decimal point, so the check holds in any
            // locale.
            EXPECT_EQ(QtChild<QLineEdit>(&dialog, "Edit17")->text(),
                      "0" + QLocale::system().decimalPoint() + "000");
            // Enter in the applied value confirms it.
            QTest::keyClick(QtChild<QLineEdit>(&dialog, "Edit17"), Qt::Key_Return);
            // "Bez seřízení" is enabled only after the applied value is confirmed. On failure, the
            // status panel explains why.
            ASSERT_TRUE(QtChild<QPushButton>(&dialog, "Button3")->isEnabled())
                << Status(dialog).toStdString();
            Click(dialog, "Button3");  // "Bez seřízení"
            // The saved path is read while the dialog still exists.
            saved = dialog.RecordLogic().SavedRecord();
            EXPECT_EQ(QtChild<QTableWidget>(&dialog, "Grid1")->rowCount(), 2);
            EXPECT_EQ(QtChild<QTableWidget>(&dialog, "Grid2")->rowCount(), 1);
            EXPECT_TRUE(QtChild<QPushButton>(&dialog, "Button1")->isEnabled());
        });
    ASSERT_FALSE(saved.empty());
    EXPECT_TRUE(std::filesystem::exists(saved));
    // The certificate is a PDF beside the record, with the same name.
    EXPECT_TRUE(std::filesystem::exists(zk::SiblingPath(saved, ".pdf")));

    // The reference and technician go into the settings file with the rest.
    window.reset();
    const std::string file =
        zk::Win1250ToUtf8(zktest::ReadFileBytes(settings.Path() + "/zksetup.ini"));
    EXPECT_NE(file.find("[Kalibrace]"), std::string::npos) << file;
    EXPECT_NE(file.find("Technik=Jana Nováková"), std::string::npos) << file;
    EXPECT_NE(file.find("Etalon platnost do=31.12.2099"), std::string::npos) << file;
}

TEST_F(QtCalibrationRecord, TheCalibrationWindowOpensItForItsInputAndRange) {
    zk::TData& data = *window->Logic().Data();
    ASSERT_TRUE(zk::ConnectTo(data, {1, 4, 0, {}}, {}).Ok());
    bool opened = false;
    zktest::WithMenuDialog<zk::CalibrationDialog>(
        *window, "Kalibracevstup1", [&](zk::CalibrationDialog& calibration) {
            QtChild<QComboBox>(&calibration, "ComboBox2")->setCurrentIndex(3);
            // setCurrentIndex alone does not emit activated, so the signal is emitted by hand, as
            // a user's choice would emit it.
            Q_EMIT QtChild<QComboBox>(&calibration, "ComboBox2")->activated(3);
            QtChild<QComboBox>(&calibration, "ComboBox1")->setCurrentIndex(8);
            Q_EMIT QtChild<QComboBox>(&calibration, "ComboBox1")->activated(8);
            // Button5 opens the record window modally and does not return while it is open. A
            // timer therefore checks every 10 ms until that window is visible, checks it, and
            // rejects it so the click can return.
            std::function<void()> poll = [&] {
                auto* record =
                    qobject_cast<zk::CalibrationRecordDialog*>(QApplication::activeModalWidget());
                if (record == nullptr || !record->isVisible()) {
                    QTimer::singleShot(10, poll);
                    return;
                }
                opened = true;
                // The record window opens preset to the calibration window's input and range.
                EXPECT_EQ(QtChild<QComboBox>(record, "ComboBox1")->currentText(), "AIN3");
                EXPECT_EQ(QtChild<QComboBox>(record, "ComboBox2")->currentText(), "5V st");
                record->reject();
            };
            QTimer::singleShot(0, poll);
            Click(calibration, "Button5");
        });
    EXPECT_TRUE(opened);
}

}  // namespace
