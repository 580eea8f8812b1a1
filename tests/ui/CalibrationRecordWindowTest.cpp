// The calibration record window without a module: what it remembers, the
// warning of a reference past its due date, what a record must name, and
// the way to it from the calibration window and the main menu.
#include <gtest/gtest.h>

#include "TempFolder.h"
#include "TestHost.h"
#include "core/SettingsFile.h"
#include "ui/CalibrationRecordWindowLogic.h"
#include "ui/CalibrationWindowLogic.h"
#include "ui/MainWindowLogic.h"

namespace {

using zk::CalibrationRecordWindowLogic;

class CalibrationRecordWindow : public ::testing::Test {
protected:
    void SetUp() override {
        // The connection looks usable, so FormShow and the checks below do not stop at the
        // no-connection message.
        data.Connected = true;
        data.DriverHandle = 1;  // never used: the tests below stop before any exchange
        data.ModuleName = "ZK-4411  v.1.03";
    }
    zk::TData data;
    zktest::TestHost host;
};

TEST_F(CalibrationRecordWindow, AReferencePastItsDueDateIsWarnedOf) {
    // A due date already in the record is checked when the window is shown, before anything is
    // typed.
    data.Calibration.ReferenceCertificateDue = "31.1.2020";
    CalibrationRecordWindowLogic window(host, data);
    window.FormShow();
    EXPECT_TRUE(window.State().Label16Visible);
    EXPECT_EQ(window.State().Label16Text, "Pozor: platnost kalibrace etalonu skončila 31.1.2020!");

    const struct {
        const char* Typed;
        bool Warned;
        const char* Text;
    } cases[] = {
        {"31.12.2099", false, ""},
        {"2099-12-31", false, ""},
        {"", true, "Zadej platnost kalibrace etalonu."},
        {"31.2.2099", true, "Platnost kalibrace etalonu není datum (D.M.RRRR)."},
        {"1.1.2001", true, "Pozor: platnost kalibrace etalonu skončila 1.1.2001!"},
    };
    for (const auto& c : cases) {
        window.Input().Edit12Text = c.Typed;
        window.Edit12Change();
        EXPECT_EQ(window.State().Label16Visible, c.Warned) << c.Typed;
        EXPECT_EQ(window.State().Label16Text, c.Text) << c.Typed;
    }
}

TEST_F(CalibrationRecordWindow, RemembersTheReferenceAndTechnicianInTheRecord) {
    data.Calibration.Technician = "Jan Novák";
    data.Calibration.ReferenceSerialNumber = "4711";
    data.Calibration.Remembered = true;
    {
        // The window is scoped so that it is gone before the data it wrote back on FormClose is
        // checked.
        CalibrationRecordWindowLogic window(host, data);
        window.FormShow();
        EXPECT_EQ(window.State().Edit14Text, "Jan Novák");
        EXPECT_EQ(window.State().Edit10Text, "4711");
        window.Input().Edit14Text = "Eva Malá";
        window.Input().Edit12Text = "30.6.2026";
        window.FormClose();
    }
    // FormClose stores the typed technician and due date. It keeps the remembered reference serial
    // number because that field was not changed.
    EXPECT_EQ(data.Calibration.Technician, "Eva Malá");
    EXPECT_EQ(data.Calibration.ReferenceCertificateDue, "30.6.2026");
    EXPECT_EQ(data.Calibration.ReferenceSerialNumber, "4711");

    // Opened and closed with nothing typed: nothing for the settings file.
    zk::TData fresh;
    // Opening and closing without typing anything must not mark the settings as remembered.
    CalibrationRecordWindowLogic untouched(host, fresh);
    untouched.FormShow();
    untouched.FormClose();
    EXPECT_FALSE(fresh.Calibration.Remembered);
}

TEST_F(CalibrationRecordWindow, TheRangesDefaultsFollowTheRangeChosen) {
    CalibrationRecordWindowLogic window(host, data);
    window.FormShow();
    // These are the defaults for range 0, given as five points, a tolerance of 0,1 and a step of
    // 0,02.
    EXPECT_EQ(window.State().Edit2Text, "0; 25; 50; 75; 100");
    EXPECT_EQ(window.State().Edit3Text, "0,1");
    EXPECT_EQ(window.State().Edit6Text, "0,02");
    window.Input().ComboBox2Index = 12;  // "200mV st": 0.1 mV steps on 0.2 V
    window.ComboBox2Change();
    EXPECT_EQ(window.State().Edit3Text, "0,5");
    EXPECT_EQ(window.State().Edit6Text, "0,1");
    EXPECT_EQ(window.State().Grid1Titles[2], "Přiložená [V]");
    window.Input().ComboBox2Index = 13;
    window.ComboBox2Change();
    // The applied-value column title follows the unit of the range: V for range 12, mA for range
    // 13.
    EXPECT_EQ(window.State().Grid1Titles[2], "Přiložená [mA]");
}

TEST_F(CalibrationRecordWindow, ARecordNamesItsTechnicianAndReferenceBeforeItStarts) {
    zktest::TempFolder folder;
    CalibrationRecordWindowLogic window(host, data);
    window.FormShow();
    window.Input().Edit16Text = folder.Path();
    window.Button1Click();
    // One status lists every missing field at once, and the record does not start.
    EXPECT_EQ(window.StatusText(),
              " Chybí jméno technika, výrobní číslo etalonu, číslo kalibračního listu etalonu, "
              "platnost kalibrace etalonu.");
    EXPECT_EQ(window.Step(), zk::RecordStep::Idle);

    window.Input().Edit14Text = "Eva";
    window.Input().Edit10Text = "1";
    window.Input().Edit11Text = "KL";
    window.Input().Edit12Text = "1.1.2099";
    // Each bad value is tried alone, with the other fields valid. The member pointer lets one loop
    // set any field and then put its old text back.
    const std::pair<std::string zk::CalibrationRecordWindowState::*, const char*> bad[] = {
        {&zk::CalibrationRecordWindowState::Edit2Text, "0; 120"},
        {&zk::CalibrationRecordWindowState::Edit3Text, "0"},
        {&zk::CalibrationRecordWindowState::Edit4Text, "0,2"},  // a guard band above the tolerance
        {&zk::CalibrationRecordWindowState::Edit5Text, "0"},
    };
    for (const auto& [field, text] : bad) {
        zk::CalibrationRecordWindowState& input = window.Input();
        const std::string kept = input.*field;
        input.*field = text;
        window.Button1Click();
        EXPECT_EQ(window.Step(), zk::RecordStep::Idle) << text;
        EXPECT_NE(window.StatusText(), " ") << text;
        input.*field = kept;
    }
}

TEST_F(CalibrationRecordWindow, WithoutAConnectionItSaysSo) {
    data.Connected = false;
    CalibrationRecordWindowLogic window(host, data);
    window.FormShow();
    window.Timer1Timer();
    // The timer tick reports the missing connection, and the start button then does nothing.
    EXPECT_EQ(window.StatusText(), " Připojení k modulu není inicializováno.");
    window.Button1Click();
    EXPECT_EQ(window.Step(), zk::RecordStep::Idle);
}

TEST_F(CalibrationRecordWindow, TheCalibrationWindowOpensItForItsInputAndRange) {
    zk::CalibrationWindowLogic calibration(host, &data);
    std::vector<std::pair<unsigned, unsigned>> opened;
    calibration.SetRecordWindowOpener(
        [&](unsigned input, unsigned range) { opened.emplace_back(input, range); });
    calibration.Input().ComboBox2Index = 3;
    calibration.Input().ComboBox1Index = 1;
    // The opener receives the input from ComboBox2 and the range from ComboBox1. So the indices 3
    // and 1 arrive as input 3, range 1.
    calibration.Button5Click();
    EXPECT_EQ(opened, (std::vector<std::pair<unsigned, unsigned>>{{3, 1}}));
    EXPECT_EQ(calibration.State().Button5Caption, "Protokol kalibrace…");
}

TEST(CalibrationRecordMenu, TheServiceMenuOpensIt) {
    zktest::TempFolder folder;
    // The main window reads and writes its settings in a temporary folder. The folder is reset at
    // the end so that later tests do not use it.
    zk::SetSettingsFolder(folder.Path());
    zktest::TestHost host;
    // The menu item is enabled only when the host offers the calibration record window.
    host.AvailableWindows = {zk::MenuWindow::Connection, zk::MenuWindow::CalibrationRecord};
    zk::MainWindowLogic window{host};
    window.FormCreate();
    EXPECT_EQ(window.State().ProtokolKalibrace1.Caption, "Protokol kalibrace");
    EXPECT_TRUE(window.State().ProtokolKalibrace1.Enabled);
    window.ProtokolKalibrace1Click();
    EXPECT_EQ(host.ShownWindows, (std::vector<zk::MenuWindow>{zk::MenuWindow::CalibrationRecord}));
    window.FormClose();
    zk::SetSettingsFolder({});
}

}  // namespace
