// The connection set-up through the real driver libraries to the module
// simulator, on every interface.
#include <gtest/gtest.h>

#include "LibraryCodes.h"
#include "SimulatorFixture.h"
#include "TestHost.h"
#include "comm/DriverLayer.h"
#include "ui/ConnectionWindowLogic.h"

namespace {

// The success text is this prefix followed by the module name as stored in the record.
constexpr const char* kConnectedPrefix = "Připojení úspěšně inicializováno. Připojen modul   ";

// The simulated module: a ZK-4411 (eight type characters, the last one a
// filler), version 1.03.
void ExpectSimulatedModule(const std::string& name) {
    // 8 type characters, 3 for " v." and 4 for "1.03" make 15; the filler at index 7 is not
    // checked.
    ASSERT_EQ(name.size(), 8 + 3 + 4u) << name;
    EXPECT_EQ(name.substr(0, 7), "ZK-4411");
    EXPECT_EQ(name.substr(8), " v.1.03");
}

class ConnectionSetupSimulator : public zktest::SimulatorFixture {
protected:
    void TearDown() override {
        std::uint32_t handle = data.DriverHandle;
        // Closes only a usable connection, so tests that failed to connect close nothing here.
        if (zk::ConnectionUsable(data)) zk::DriverClose(data.InterfaceType, handle);
        SimulatorFixture::TearDown();
    }
    void Open(int kind) {
        // The LAN converter reaches the simulator on the fixture's UDP port, so this value
        // overrides the record's.
        data.UdpPort = UdpPort();
        window = std::make_unique<zk::ConnectionWindowLogic>(host, &data);
        window->FormShow();
        window->Input().ComboBox2Index = kind;
        window->ComboBox2Change();
    }

    zk::TData data;
    zktest::TestHost host;
    std::unique_ptr<zk::ConnectionWindowLogic> window;
};

class EveryInterface : public ConnectionSetupSimulator,
                       public ::testing::WithParamInterface<int> {};

TEST_P(EveryInterface, DefaultSettingsConnectAndIdentifyTheModule) {
    Open(GetParam());
    window->Button1Click();
    ExpectSimulatedModule(data.ModuleName);
    EXPECT_EQ(window->State().Panel1Text, kConnectedPrefix + data.ModuleName);
    EXPECT_TRUE(zk::ConnectionUsable(data));
    EXPECT_EQ(data.InterfaceType, GetParam());
}

std::string KindName(const ::testing::TestParamInfo<int>& p) {
    // Indexed by the interface number 0 to 6, matching Range(0, 7) below.
    static const char* const names[] = {"Com",          "IsaCard",   "PciCard",     "UsbConverter",
                                        "LanConverter", "ModbusCom", "PciEuartCard"};
    return names[p.param];
}

INSTANTIATE_TEST_SUITE_P(Kinds, EveryInterface, ::testing::Range(0, 7), KindName);

TEST_F(ConnectionSetupSimulator, AFailedIdentificationShowsTheLibrarysTextAndClosesTheLibrary) {
    data.ModuleName = "ZK-4410 v.1.00";
    zksim::FaultPlan plan;
    plan.Rules.push_back({zksim::Fault::NoReply, 0.0, 2, 0});
    Sim().SetFaults(plan);
    Open(zk::ikUsbConverter);
    window->Button1Click();
    // An identification failure shows the library's text with no prefix, and the library is
    // unloaded.
    EXPECT_EQ(window->State().Panel1Text, zkdrv::LibraryCodeText(zkdrv::kReplyTimeout));
    EXPECT_FALSE(data.Connected);
    EXPECT_FALSE(zk::DriverLoaded());
    // The old identification survives the failure.
    EXPECT_EQ(data.ModuleName, "ZK-4410 v.1.00");

    // The module answers again: the next set-up connects.
    window->Button1Click();
    ExpectSimulatedModule(data.ModuleName);
    EXPECT_TRUE(data.Connected);
}

TEST_F(ConnectionSetupSimulator, NoModuleAtTheAddress) {
    Open(zk::ikLanConverter);
    // Address 2 has no module, so the identification times out.
    window->Input().Edit1Text = "2";
    window->Input().Edit4Text = "1000";
    window->Button1Click();
    EXPECT_EQ(window->State().Panel1Text, zkdrv::LibraryCodeText(zkdrv::kReplyTimeout));
    EXPECT_FALSE(data.Connected);
    // The address is stored only on success, so the record keeps its default.
    EXPECT_EQ(data.ModuleAddress, 1);
}

TEST_F(ConnectionSetupSimulator, AMissingComPortFailsAtInit) {
    Open(zk::ikCom);
    window->Input().Edit2Text = "9";
    window->Button1Click();
    EXPECT_EQ(window->State().Panel1Text,
              "Chyba inicializace připojení - " + zkdrv::LibraryCodeText(zkdrv::kPortOpenFailed));
    EXPECT_FALSE(data.Connected);
    // The COM port is stored as soon as it is read, even though Init then fails.
    EXPECT_EQ(data.ComPort, 9);
}

}  // namespace
