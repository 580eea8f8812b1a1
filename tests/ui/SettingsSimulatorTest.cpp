// The settings windows through the real driver libraries to the module
// simulator, on every interface: what "Zapsat" writes is in the module, what
// "Přečíst" shows is the module's, failures leave what they should.
#include <gtest/gtest.h>

#include "LibraryCodes.h"
#include "SimulatorFixture.h"
#include "TempFolder.h"
#include "TestHost.h"
#include "comm/DriverLayer.h"
#include "ui/AddressBaudWindowLogic.h"
#include "ui/AnalogSettingsWindowLogic.h"
#include "ui/ConnectionWindowLogic.h"
#include "ui/DigitalSettingsWindowLogic.h"

namespace {

constexpr std::uint8_t kModule = 1;

// Each run sets the interface kind from its parameter, 0 to 6, through the connection window's
// ComboBox2Index; KindName lists the same order.
class SettingsOnEveryInterface : public zktest::SimulatorFixture,
                                 public ::testing::WithParamInterface<int> {
protected:
    // The simulator has to be running before Connect, which points the connection at the
    // simulator's UDP port; a fatal failure inside Connect keeps the test body from running.
    void SetUp() override {
        SimulatorFixture::SetUp();
        Connect();
    }
    void TearDown() override {
        // The driver is closed only when the connection is usable, so a failed set-up leaves
        // nothing to close, and the simulator is stopped only after that.
        std::uint32_t handle = data.DriverHandle;
        if (zk::ConnectionUsable(data)) zk::DriverClose(data.InterfaceType, handle);
        SimulatorFixture::TearDown();
    }
    // Drives the connection window as a user would: FormShow, choose the interface, apply the
    // choice with ComboBox2Change, then set up with Button1Click; on failure the message shows the
    // window's panel text.
    void Connect() {
        data.UdpPort = UdpPort();
        data.UdpTimeout = 1000;
        zk::ConnectionWindowLogic connection(host, &data);
        connection.FormShow();
        connection.Input().ComboBox2Index = GetParam();
        connection.ComboBox2Change();
        connection.Button1Click();
        ASSERT_TRUE(zk::ConnectionUsable(data)) << connection.State().Panel1Text;
    }
    template <typename Window>
    std::unique_ptr<Window> Open() {
        // FormShow fills the controls from the shared record, so a test edits Input only after
        // Open.
        auto window = std::make_unique<Window>(host, &data);
        window->FormShow();
        return window;
    }
    // 0xEE stands for a cell the simulator does not hold, and no test here expects it.
    std::uint8_t Cell(std::uint16_t address) const {
        return Sim().ConfigByte(kModule, address).value_or(0xEE);
    }
    // Fault `fault` at the n-th exchange from now.
    void FaultAt(zksim::Fault fault, std::uint64_t n) {
        // Replaces the simulator's whole fault plan with this one rule, so only the latest FaultAt
        // applies.
        zksim::FaultPlan plan;
        plan.Rules.push_back({fault, 0.0, n, 0});
        Sim().SetFaults(plan);
    }

    zk::TData data;
    zktest::TestHost host;
};

TEST_P(SettingsOnEveryInterface, AnalogRangesWrittenAndReadBack) {
    auto window = Open<zk::AnalogSettingsWindowLogic>();
    window->Button2Click();
    EXPECT_EQ(window->StatusText(), " Konfigurace přečtena.");
    // The simulated ZK-4411's factory ranges.
    EXPECT_EQ(window->WorkingImage().InputRange[0], 0);
    EXPECT_EQ(window->WorkingImage().InputRange[6], 6);

    // Control indices and stored codes differ: in the upper box group index 1 is code 13, and
    // index 10 in a lower box is code 11.
    window->Input().ComboBoxIndex[3] = 10;  // "0.5V st": code 11
    window->Input().ComboBoxIndex[7] = 1;   // "20 mA st": code 13
    window->Button1Click();
    EXPECT_EQ(window->StatusText(), " Konfigurace zapsána.");
    EXPECT_EQ(Cell(3), 11);
    EXPECT_EQ(Cell(7), 13);
    EXPECT_EQ(Cell(0), 0);

    // A second window has its own control state, so its indices 10 and 1 come from reading the
    // module, not from the first window.
    auto again = Open<zk::AnalogSettingsWindowLogic>();
    again->Button2Click();
    EXPECT_EQ(again->State().ComboBoxIndex[3], 10);
    EXPECT_EQ(again->State().ComboBoxIndex[7], 1);
}

TEST_P(SettingsOnEveryInterface, DigitalMasksWritten) {
    auto window = Open<zk::DigitalSettingsWindowLogic>();
    window->Input().CheckBoxChecked.fill(false);
    window->Input().CheckBoxChecked[9] = true;        // DIN9 negation
    window->Input().CheckBoxChecked[64 + 31] = true;  // DOUT31 initially on
    window->Button1Click();
    EXPECT_EQ(window->StatusText(), " Konfigurace zapsána.");
    // Box 9 is DIN9, bit 1 of cell 36 (0x02); box 95 is DOUT31, bit 7 of cell 41 (0x80); every
    // other bit in those groups stays clear.
    EXPECT_EQ(Cell(36), 0x02);
    EXPECT_EQ(Cell(41), 0x80);
    EXPECT_EQ(Cell(33), 0x00);
    EXPECT_EQ(Cell(34), 0x00);
}

TEST_P(SettingsOnEveryInterface, ARefusedWriteIsCaughtByTheReadBack) {
    // Index 3 is code 5, but the speed write is refused, so cell 62 keeps 4 and the read-back
    // after the write reports the difference.
    FaultAt(zksim::Fault::RefuseConfigWrite, 2);  // the second cell written
    auto window = Open<zk::AddressBaudWindowLogic>();
    window->Input().Edit1Text = "9";
    window->Input().ComboBox1Index = 3;  // 19200 Bd
    window->Button1Click();
    EXPECT_EQ(window->StatusText(), " Chyba zápisu dat.");
    EXPECT_EQ(Cell(63), 9);
    EXPECT_EQ(Cell(62), 4);
}

TEST_P(SettingsOnEveryInterface, AFaultMidReadKeepsTheCellsReadBefore) {
    auto window = Open<zk::DigitalSettingsWindowLogic>();
    // The first window writes all ones to the module, then "Ok" with all boxes cleared stores
    // zeros in the record without writing them.
    window->Input().CheckBoxChecked.fill(true);
    window->Button1Click();
    ASSERT_EQ(window->StatusText(), " Konfigurace zapsána.");
    window->Input().CheckBoxChecked.fill(false);
    window->Button3Click();  // the record now holds all zeros
    ASSERT_EQ(data.ConfigImage.DinNegation[0], 0);

    auto reader = Open<zk::DigitalSettingsWindowLogic>();
    // The fault is armed after Open, so the count starts with the read.
    FaultAt(zksim::Fault::NoReply, 5);
    reader->Button2Click();
    EXPECT_EQ(reader->StatusText(),
              " " + zk::DriverErrorString(data.InterfaceType, zkdrv::kReplyTimeout));
    // Items 1-4 (initial states) read; the negations keep the record's zeros.
    EXPECT_EQ(reader->WorkingImage().DoutInitialState[3], 0xFF);
    EXPECT_EQ(reader->WorkingImage().DinNegation[0], 0);
    // Box 64 (DOUT0 initial state) shows the 0xFF that was read; box 0 (DIN0 negation) shows the
    // record's zero.
    EXPECT_TRUE(reader->State().CheckBoxChecked[64]);
    EXPECT_FALSE(reader->State().CheckBoxChecked[0]);
}

TEST_P(SettingsOnEveryInterface, AFaultMidWriteLeavesTheCellsWrittenBefore) {
    FaultAt(zksim::Fault::NoReply, 5);  // the third cell's write
    auto window = Open<zk::AnalogSettingsWindowLogic>();
    // Index 1 in a lower box is code 1, so cells 0 and 1 show 1 after the write before the fault.
    for (int& index : window->Input().ComboBoxIndex) index = 1;
    window->Button1Click();
    EXPECT_EQ(window->StatusText(),
              " " + zk::DriverErrorString(data.InterfaceType, zkdrv::kReplyTimeout));
    EXPECT_EQ(Cell(0), 1);
    EXPECT_EQ(Cell(1), 1);
    EXPECT_EQ(Cell(3), 0);
}

std::string KindName(const ::testing::TestParamInfo<int>& p) {
    static const char* const names[] = {"Com",          "IsaCard",   "PciCard",     "UsbConverter",
                                        "LanConverter", "ModbusCom", "PciEuartCard"};
    // Indexed by the parameter, so the array must stay in the interface combo's order and hold
    // seven names to match Range(0, 7).
    return names[p.param];
}

INSTANTIATE_TEST_SUITE_P(Kinds, SettingsOnEveryInterface, ::testing::Range(0, 7), KindName);

// A new address and speed take effect at the module's next start: it then
// answers only there, and a new set-up connects there.
class AddressChange : public zktest::SimulatorFixture {};

TEST_F(AddressChange, TheModuleAnswersAtItsNewAddressAndSpeedAfterARestart) {
    zktest::TempFolder folder;
    zksim::SimulatorOptions options;
    // A state file lets the simulator keep its configuration across StartSimulator, which replaces
    // the running simulator.
    options.StateFile = folder.Path() + "/module.state";
    StartSimulator(options);

    zk::TData data;
    zktest::TestHost host;
    zk::ConnectionWindowLogic connection(host, &data);
    connection.FormShow();  // COM port 1, 9600 Bd, address 1
    connection.Button1Click();
    ASSERT_TRUE(zk::ConnectionUsable(data)) << connection.State().Panel1Text;

    zk::AddressBaudWindowLogic window(host, &data);
    window.FormShow();
    window.Input().Edit1Text = "23";
    window.Input().ComboBox1Index = 3;  // 19200 Bd
    window.Button1Click();
    ASSERT_EQ(window.StatusText(), " Konfigurace zapsána.");
    // Writing the new address and speed leaves the record's connection address and speed
    // unchanged.
    EXPECT_EQ(data.ModuleAddress, 1);
    EXPECT_EQ(data.BaudRate, 9600u);

    StartSimulator(options);  // the module restarts with what it keeps
    connection.Button1Click();
    EXPECT_FALSE(data.Connected) << "still answers at address 1, 9600 Bd";

    connection.Input().Edit1Text = "23";
    // The connection window's speed list puts 19200 Bd at index 5, the address window's at 3.
    connection.Input().ComboBox1Index = 5;  // 19200 Bd
    connection.Button1Click();
    EXPECT_TRUE(data.Connected) << connection.State().Panel1Text;
    EXPECT_EQ(data.ModuleAddress, 23);

    std::uint32_t handle = data.DriverHandle;
    zk::DriverClose(data.InterfaceType, handle);
}

}  // namespace
