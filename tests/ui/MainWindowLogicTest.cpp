// The main window: record and settings at start and exit, the menu, and the
// status panels after the connection window.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "FileBytes.h"
#include "RecordingDriver.h"
#include "ScopedEnv.h"
#include "TempFolder.h"
#include "TestHost.h"
#include "comm/DriverLayer.h"
#include "core/SettingsFile.h"
#include "ui/ConnectionWindowLogic.h"
#include "ui/MainWindowLogic.h"

namespace {

using zk::MenuWindow;
using Panels = std::array<std::string, 4>;

// Each test gets a fresh temporary settings folder, a host that records what the window shows, and
// a main window built over that host.
class MainWindowLogicTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Settings are read and written only in the temporary folder, never in the user's own
        // zksetup.ini. Driver libraries are looked up in the folder of the recording drivers.
        zk::SetSettingsFolder(folder.Path());
        zk::SetDriverSearchFolder(zktest::kRecordingFolder);
    }
    void TearDown() override {
        // Both folders are global, so they go back to their defaults or they would leak into the
        // next test.
        zk::SetSettingsFolder({});
        zk::SetDriverSearchFolder({});
    }
    // The connection window as the user would run it: set-up, then Cancel.
    void ConnectOnShow(const std::string& address, int speed) {
        // Address and speed are captured by value because the lambda runs later, inside
        // Pipojen1Click, after ConnectOnShow has returned.
        host.OnShowModal = [=](MenuWindow, zk::TData& data) {
            // The dialog gets its own host so its texts don't mix with the main window's panel
            // history.
            zktest::TestHost dialogHost;
            zk::ConnectionWindowLogic dialog(dialogHost, &data);
            dialog.FormShow();
            dialog.Input().Edit1Text = address;
            // The speed is a list position, not a baud rate: position 5 gives 19200 Bd in the
            // tests below.
            dialog.Input().ComboBox1Index = speed;
            dialog.Button1Click();
            dialog.Button2Click();
        };
    }

    zktest::TempFolder folder;
    zktest::TestHost host;
    // The window is declared after host because it is built with a reference to it, and members
    // are built in declaration order.
    zk::MainWindowLogic window{host};
};

TEST_F(MainWindowLogicTest, StartsWithDefaultsAndTheInitialPanels) {
    // FormCreate makes the record and reads the settings. Data() and State() mean nothing before
    // it runs.
    window.FormCreate();
    ASSERT_NE(window.Data(), nullptr);
    // With no settings file in the folder, the record keeps its default speed of 9600 Bd.
    EXPECT_EQ(window.Data()->BaudRate, 9600u);
    const auto& s = window.State();
    EXPECT_EQ(s.Caption, " ZK-4410,4411,4412  (v.1.03) -  nastavení modulu");
    EXPECT_EQ(s.StatusPanels, (Panels{" Modul", " Adresa", " Rychlost", ""}));
    // Only windows that exist are offered.
    EXPECT_TRUE(s.Pipojen1.Enabled);
    EXPECT_FALSE(s.AdresaRychlost1.Enabled);
    EXPECT_FALSE(s.Statusregistr1.Enabled);
    EXPECT_TRUE(s.Konec2.Enabled);
    // A click on a disabled item is still handled, but it opens nothing.
    window.Statusregistr1Click();
    EXPECT_TRUE(host.ShownWindows.empty());
}

TEST_F(MainWindowLogicTest, ReadsTheSettingsFileAtStart) {
    // The file is written in binary so its single-byte text and CRLF line ends reach the disk
    // unchanged.
    std::ofstream(folder.Path() + "/zksetup.ini", std::ios::binary)
        << "[P\xF8ipojen\xED]\r\nRozhran\xED=ZK-9020\r\nAdresa=300\r\nRychlost=19200\r\n";
    window.FormCreate();
    EXPECT_EQ(window.Data()->InterfaceType, zk::ikUsbConverter);
    // The stored address 300 comes back as 44, which is 300 - 256, so only its low byte is kept.
    EXPECT_EQ(window.Data()->ModuleAddress, 44);
    EXPECT_EQ(window.Data()->BaudRate, 19200u);
}

TEST_F(MainWindowLogicTest, PanelsShowTheRecordAfterTheConnectionWindowWhateverHappened) {
    window.FormCreate();
    // No OnShowModal is set, so the host only records the window and returns at once.
    window.Pipojen1Click();  // closed with Cancel right away
    EXPECT_EQ(host.ShownWindows, std::vector<MenuWindow>{MenuWindow::Connection});
    // After a cancelled window the panels show the record's defaults: an empty module, address 1
    // and 9600 Bd, each value after two spaces.
    EXPECT_EQ(window.State().StatusPanels,
              (Panels{" Modul  ", " Adresa  1", " Rychlost  9600Bd", ""}));

    // The recording driver is loaded under the name the connection looks for, and it records every
    // call made into it.
    zktest::RecordingDriver com("ZKCOM.DLL");
    // With these four bytes each of the three parts of the identification reads "ZK-4", which
    // gives the name "ZK-4ZK-4 v.ZK-4".
    com.SetSend(0, 0, {'Z', 'K', '-', '4'});
    ConnectOnShow("5", 5);
    window.Pipojen1Click();
    EXPECT_EQ(window.State().StatusPanels,
              (Panels{" Modul  ZK-4ZK-4 v.ZK-4", " Adresa  5", " Rychlost  19200Bd", ""}));
    // The panel text must also have reached the host, not only the window's state.
    EXPECT_EQ(host.TextsOf(2).back(), " Rychlost  19200Bd");
    // The connection is ended while the recording driver still exists.
    window.FormClose();
}

// A module's identification is text from outside: one that reads ESC [ 2 J
// is shown escaped, never sent to the screen as it is.
TEST_F(MainWindowLogicTest, AModulesIdentificationIsShownEscaped) {
    zktest::RecordingDriver com("ZKCOM.DLL");
    com.SetSend(0, 0, {'\x1B', '[', '2', 'J'});
    std::string connectionPanel;
    // Capturing by reference is fine here: the lambda runs only inside Pipojen1Click, while
    // connectionPanel is alive.
    host.OnShowModal = [&](MenuWindow, zk::TData& data) {
        zktest::TestHost dialogHost;
        zk::ConnectionWindowLogic dialog(dialogHost, &data);
        dialog.FormShow();
        dialog.Button1Click();
        // The panel is read before Cancel, so it holds the set-up's own result.
        connectionPanel = dialog.State().Panel1Text;
        dialog.Button2Click();
    };
    window.FormCreate();
    window.Pipojen1Click();
    ASSERT_TRUE(window.Data()->Connected);
    // The record keeps the raw bytes. Only what is shown gets escaped, as four visible characters
    // for each ESC.
    EXPECT_EQ(window.Data()->ModuleName, "\x1B[2J\x1B[2J v.\x1B[2J");
    EXPECT_EQ(window.State().StatusPanels[0], " Modul  \\x1B[2J\\x1B[2J v.\\x1B[2J");
    EXPECT_NE(connectionPanel.find("Připojen modul   \\x1B[2J\\x1B[2J v.\\x1B[2J"),
              std::string::npos)
        << connectionPanel;
    window.FormClose();
}

TEST_F(MainWindowLogicTest, ClosingWritesTheSettingsThenEndsTheConnectionOnce) {
    zktest::RecordingDriver com("ZKCOM.DLL");
    window.FormCreate();
    ConnectOnShow("5", 5);
    window.Pipojen1Click();
    ASSERT_TRUE(window.Data()->Connected);

    const std::string path = folder.Path() + "/zksetup.ini";
    window.FormClose();
    EXPECT_TRUE(std::filesystem::exists(path));
    // Ending the connection calls the library's Done exactly once.
    EXPECT_EQ(com.CallsOf("Done").size(), 1u);
    // Closing frees the record.
    EXPECT_EQ(window.Data(), nullptr);
    // The address set in the connection window is saved.
    EXPECT_NE(zktest::ReadFileBytes(path).find("Adresa=5"), std::string::npos);

    window.FormClose();  // a second close does nothing
    EXPECT_EQ(com.CallsOf("Done").size(), 1u);
}

TEST_F(MainWindowLogicTest, ClosingWithoutAConnectionCallsNoLibrary) {
    zktest::RecordingDriver com("ZKCOM.DLL");
    // SetConfig is made to return 3, which the set-up treats as a failure.
    com.SetResult("SetConfig", 3);
    window.FormCreate();
    ConnectOnShow("1", 4);
    window.Pipojen1Click();  // the set-up fails and closes its library
    // Earlier calls are cleared, so only calls made by FormClose are left to check.
    com.Reset();
    window.FormClose();
    EXPECT_TRUE(com.Calls().empty());
    // The settings are written even without a connection.
    EXPECT_TRUE(std::filesystem::exists(folder.Path() + "/zksetup.ini"));
}

// Settings that cannot be saved anywhere are not lost without a word.
TEST_F(MainWindowLogicTest, ClosingTellsTheUserWhenTheSettingsCannotBeSaved) {
    zk::SetSettingsFolder("/proc");  // even root cannot create a file there
    // The fallback under XDG_CONFIG_HOME is also under /proc, so saving there fails too. The
    // warning names that fallback path.
    zktest::ScopedEnv config("XDG_CONFIG_HOME", "/proc/no-such-folder");
    window.FormCreate();
    window.FormClose();
    ASSERT_EQ(host.Warnings.size(), 1u);
    EXPECT_TRUE(host.Warnings[0].starts_with(
        "Nastavení připojení nelze uložit do souboru /proc/no-such-folder/zksetup/zksetup.ini: "))
        << host.Warnings[0];
    // The record is freed even though saving failed.
    EXPECT_EQ(window.Data(), nullptr);
}

TEST_F(MainWindowLogicTest, ASavedCloseSaysNothing) {
    window.FormCreate();
    window.FormClose();
    EXPECT_TRUE(host.Warnings.empty());
}

TEST_F(MainWindowLogicTest, KonecClosesTheWindowAfterItsHandler) {
    window.FormCreate();
    // The handler saves and frees the record, then asks the host to close the window once.
    window.Konec2Click();
    EXPECT_EQ(host.CloseCount, 1);
    // With nothing open, the close that follows is allowed.
    EXPECT_TRUE(window.CloseQuery());
    EXPECT_EQ(window.Data(), nullptr);
    EXPECT_TRUE(std::filesystem::exists(folder.Path() + "/zksetup.ini"));
}

TEST_F(MainWindowLogicTest, ACloseWhileAWindowIsOpenWaitsForIt) {
    window.FormCreate();
    bool refused = false;
    // While the connection window is open, CloseQuery refuses. By the time Pipojen1Click returns,
    // the host has been asked to close once.
    host.OnShowModal = [&](MenuWindow, zk::TData&) { refused = !window.CloseQuery(); };
    window.Pipojen1Click();
    EXPECT_TRUE(refused);
    EXPECT_EQ(host.CloseCount, 1);
    // The record survived the refused close; the real close comes from the host.
    EXPECT_NE(window.Data(), nullptr);
    EXPECT_TRUE(window.CloseQuery());
}

// This test has no fixture, so it sets and resets the settings folder itself.
TEST(MainWindowWithoutRecord, ShowsTheFailureAndDoesNothingElse) {
    zktest::TempFolder folder;
    zk::SetSettingsFolder(folder.Path());
    zktest::TestHost host;
    // The factory returns no record, as if creating it had failed.
    zk::MainWindowLogic window(host, [] { return std::unique_ptr<zk::TData>(); });
    window.FormCreate();
    EXPECT_EQ(window.State().StatusPanels[3], " Nelze vytvořit datové struktury programu");
    // Without a record, the menu opens nothing and the panels stay as they were.
    window.Pipojen1Click();
    EXPECT_TRUE(host.ShownWindows.empty());
    EXPECT_EQ(window.State().StatusPanels[0], " Modul");
    EXPECT_TRUE(window.CloseQuery());
    // With no record there is nothing to save, so no file appears.
    EXPECT_FALSE(std::filesystem::exists(folder.Path() + "/zksetup.ini"));
    zk::SetSettingsFolder({});
}

}  // namespace
