// The field-service items of the main menu: offered when their windows
// exist, and the status panels after a search that connected to a module.
#include <gtest/gtest.h>

#include "TempFolder.h"
#include "TestHost.h"
#include "core/SettingsFile.h"
#include "ui/MainWindowLogic.h"

namespace {

using zk::MenuWindow;
using Panels = std::array<std::string, 4>;

class FieldServiceMenu : public ::testing::Test {
protected:
    // Points the settings at a temporary folder for each test and clears it in TearDown. The host
    // offers the connection, module-scan and config-backup windows.
    void SetUp() override {
        zk::SetSettingsFolder(folder.Path());
        host.AvailableWindows = {MenuWindow::Connection, MenuWindow::ModuleScan,
                                 MenuWindow::ConfigBackup};
        window.FormCreate();
    }
    void TearDown() override { zk::SetSettingsFolder({}); }

    zktest::TempFolder folder;
    zktest::TestHost host;
    zk::MainWindowLogic window{host};
};

// The two service items are enabled only when the host has their windows, and each click shows its
// window in click order. A host offering none leaves both items disabled.
TEST_F(FieldServiceMenu, ItemsOpenTheirWindows) {
    const auto& s = window.State();
    EXPECT_EQ(s.Servis1.Caption, "&Servis");
    EXPECT_EQ(s.VyhledaniModulu1.Caption, "Vyhledání modulů");
    EXPECT_EQ(s.ZalohaKonfigurace1.Caption, "Záloha konfigurace");
    EXPECT_TRUE(s.VyhledaniModulu1.Enabled);
    EXPECT_TRUE(s.ZalohaKonfigurace1.Enabled);
    window.VyhledaniModulu1Click();
    window.ZalohaKonfigurace1Click();
    EXPECT_EQ(host.ShownWindows,
              (std::vector<MenuWindow>{MenuWindow::ModuleScan, MenuWindow::ConfigBackup}));

    zktest::TestHost bare;
    zk::MainWindowLogic without{bare};
    without.FormCreate();
    EXPECT_FALSE(without.State().VyhledaniModulu1.Enabled);
    EXPECT_FALSE(without.State().ZalohaKonfigurace1.Enabled);
}

// A search that leaves the record unconnected, and the backup window, keep the panels at their
// bare labels. A search that connects fills in name, address and baud rate, with the rate followed
// by "Bd" and the fourth panel left empty.
TEST_F(FieldServiceMenu, PanelsShowAModuleTheSearchConnected) {
    window.VyhledaniModulu1Click();  // closed without connecting
    window.ZalohaKonfigurace1Click();
    EXPECT_EQ(window.State().StatusPanels, (Panels{" Modul", " Adresa", " Rychlost", ""}));

    host.OnShowModal = [](MenuWindow, zk::TData& data) {
        data.Connected = true;
        data.ModuleName = "ZK-4412  v.1.03";
        data.ModuleAddress = 7;
        data.BaudRate = 57600;
    };
    window.VyhledaniModulu1Click();
    EXPECT_EQ(window.State().StatusPanels,
              (Panels{" Modul  ZK-4412  v.1.03", " Adresa  7", " Rychlost  57600Bd", ""}));
}

}  // namespace
