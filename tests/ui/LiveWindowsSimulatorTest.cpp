// The five live-value windows through the real driver libraries to the module
// simulator, on every interface: the analog values with their units, outputs
// written and read back through the inputs, the status register cleared, the
// counters started, stopped, cleared and preset, and an injected fault in
// each window.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "LibraryCodes.h"
#include "SimulatorFixture.h"
#include "TestHost.h"
#include "comm/DriverLayer.h"
#include "protocol/BaudCode.h"
#include "protocol/CommandSet.h"
#include "protocol/ConfigMap.h"
#include "protocol/ModuleModel.h"
#include "ui/AnalogLiveWindowLogic.h"
#include "ui/ConnectionWindowLogic.h"
#include "ui/CountersWindowLogic.h"
#include "ui/DigitalInputsWindowLogic.h"
#include "ui/DigitalOutputsWindowLogic.h"
#include "ui/StatusRegisterWindowLogic.h"

namespace {

using zk::ModuleModel;
using Values = std::array<std::string, 32>;

// Serial interfaces run at this rate. ModuleOptions dereferences its baud code, so it must be a
// rate the code table knows.
constexpr std::uint32_t kFastBaud = 115200;  // the serial interfaces, so the suite stays quick

// The simulated inputs: constant, without gain or offset error, so that the
// module reports them exactly.
double LevelOf(ModuleModel model, unsigned input) {
    // Current inputs get 4 + 1.25·n mA and voltage inputs 1 + 0.5·n V; for example, input 11 as a
    // current input gives 17.75 mA, and input 3 as a voltage input gives 2.5 V.
    return zk::IsCurrentInput(model, input) ? 4.0 + 1.25 * input : 1.0 + 0.5 * input;  // mA, V
}

// The factory ranges report volts with three decimals and amperes with six,
// shown as mA with three.
std::string Shown(double level, bool current) {
    // Formats with three decimals and replaces the decimal point with a comma, so 2.5 V becomes
    // "2,500 V" and 17.75 mA becomes "17,750 mA".
    char text[32];
    std::snprintf(text, sizeof text, "%.3f %s", level, current ? "mA" : "V");
    std::string shown = text;
    shown[shown.find('.')] = ',';
    return shown;
}

// One simulated module of the given model at the fast baud code, with one constant signal per
// analog input and a default skew for each input.
zksim::SimulatorOptions ModuleOptions(ModuleModel model) {
    zksim::SimulatorOptions options;
    options.Modules[0].Model = model;
    options.Modules[0].BaudCode = *zk::BaudCodeOf(kFastBaud);
    for (unsigned n = 0; n < zk::kAnalogInputCount; ++n) {
        zksim::AnalogSignal signal;
        signal.Level = LevelOf(model, n);
        options.Modules[0].Analog.push_back(signal);
    }
    options.Modules[0].Skew.assign(zk::kAnalogInputCount, zksim::InputSkew{});
    return options;
}

// Bit n of the value becomes "1" or "0" at index n, the same layout the inputs window shows.
Values Bits(std::uint32_t bits) {
    Values values;
    for (unsigned n = 0; n < 32; ++n) values[n] = (bits >> n & 1u) != 0 ? "1" : "0";
    return values;
}

// SetUp does nothing, so each test picks its interface and model through Connect. TearDown closes
// the driver connection, when it is usable, before the simulator fixture shuts down.
class LiveWindowsSimulator : public zktest::SimulatorFixture {
protected:
    void SetUp() override {}
    void TearDown() override {
        std::uint32_t handle = data.DriverHandle;
        if (zk::ConnectionUsable(data)) zk::DriverClose(data.InterfaceType, handle);
        SimulatorFixture::TearDown();
    }

    // The connection window's set-up through the interface.
    void Connect(int kind, ModuleModel model = ModuleModel::ZK4411) {
        // Starts the simulator and gives the record its UDP port and baud rate. It then drives the
        // connection window: picks the interface kind in ComboBox2, runs its change handler and
        // clicks Button1. The panel text explains a failed connection.
        StartSimulator(ModuleOptions(model));
        data.UdpPort = UdpPort();
        data.BaudRate = kFastBaud;
        zktest::TestHost setupHost;
        zk::ConnectionWindowLogic setup(setupHost, &data);
        setup.FormShow();
        setup.Input().ComboBox2Index = kind;
        setup.ComboBox2Change();
        setup.Button1Click();
        ASSERT_TRUE(zk::ConnectionUsable(data)) << setup.State().Panel1Text;
    }

    // The next exchange answered claims another module.
    void FailNextExchange(std::uint64_t atExchange = 1) {
        // A WrongAddress rule at the given exchange makes the simulator's reply claim another
        // module, which the library reports with its foreign-reply code.
        zksim::FaultPlan plan;
        plan.Rules.push_back({zksim::Fault::WrongAddress, 0.0, atExchange, 0});
        Sim().SetFaults(plan);
    }
    // Status texts carry a leading space, as " OK" does in the fake-module tests.
    static std::string ForeignReplyText() {
        return " " + zkdrv::LibraryCodeText(zkdrv::kForeignReply);
    }

    // The library's text for code 0 on the current interface, which is what a successful exchange
    // shows.
    std::string SuccessText() const { return " " + zk::DriverErrorString(data.InterfaceType, 0); }

    // Windows that have FormCreate get it before FormShow; the requires-expression skips the call
    // for those that do not.
    template <typename Window>
    std::unique_ptr<Window> Open() {
        auto window = std::make_unique<Window>(host, &data);
        if constexpr (requires { window->FormCreate(); }) window->FormCreate();
        window->FormShow();
        return window;
    }

    // Opens a separate outputs window each time, ticks the boxes from the bits of outputs, and
    // writes them, which must succeed.
    void WriteOutputs(std::uint32_t outputs) {
        auto window = Open<zk::DigitalOutputsWindowLogic>();
        for (unsigned n = 0; n < 32; ++n)
            window->Input().CheckBoxChecked[n] = (outputs >> n & 1u) != 0;
        window->Button1Click();
        EXPECT_EQ(window->StatusText(), " Data zapsána");
    }

    zk::TData data;
    zktest::TestHost host;
};

// The parameter is the interface kind's index in the connection window's combo box, run for 0 to
// 6.
class LiveWindowsEveryInterface : public LiveWindowsSimulator,
                                  public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override { Connect(GetParam()); }
};

// After one tick, all inputs and combined values appear with the simulator's exact levels. The
// expected unit of row n is that of input n.
TEST_P(LiveWindowsEveryInterface, AnalogWindowShowsTheModulesValuesWithTheirUnits) {
    auto window = Open<zk::AnalogLiveWindowLogic>();
    window->Timer1Timer();
    ASSERT_EQ(window->StatusText(), SuccessText());
    for (unsigned n = 0; n < zk::kAnalogInputCount; ++n) {
        const bool current = zk::IsCurrentInput(ModuleModel::ZK4411, n);
        EXPECT_EQ(window->State().InputValues[n], Shown(LevelOf(ModuleModel::ZK4411, n), current))
            << n;
        // The module's combined value: the first input of the pair minus the second.
        const zk::AinPair pair = zk::AinPairOfRow(n);
        EXPECT_EQ(window->State().PairValues[n],
                  Shown(LevelOf(ModuleModel::ZK4411, pair.First) -
                            LevelOf(ModuleModel::ZK4411, pair.Second),
                        current))
            << n;
    }
}

// Each pattern goes out through a fresh outputs window and reaches the simulated module unchanged.
// It comes back bit for bit in the inputs window, which stays open across the patterns.
TEST_P(LiveWindowsEveryInterface, WrittenOutputsReachTheModuleAndComeBackThroughTheInputs) {
    auto inputs = Open<zk::DigitalInputsWindowLogic>();
    for (const std::uint32_t pattern : {0x80000001u, 0x00FF00FFu, 0x12345678u, 0u}) {
        WriteOutputs(pattern);
        EXPECT_EQ(Sim().DigitalOutputs(1), pattern);
        inputs->Timer1Timer();  // the simulator loops the outputs back
        EXPECT_EQ(inputs->State().Values, Bits(pattern)) << std::hex << pattern;
        EXPECT_EQ(inputs->StatusText(), SuccessText());
    }
}

// The simulated module starts with PWR and RST set; a clear followed by a poll shows every bit as
// 0.
TEST_P(LiveWindowsEveryInterface, VynulovatClearsTheStatusBits) {
    auto window = Open<zk::StatusRegisterWindowLogic>();
    window->Timer1Timer();
    EXPECT_EQ(window->State().Values, Bits(zk::statusPwr | zk::statusRst));  // set at power-on
    window->Button2Click();
    window->Timer1Timer();
    EXPECT_EQ(window->State().Values, Bits(0));
    EXPECT_EQ(window->StatusText(), SuccessText());
}

// The CNT0 preset and the start go out in one tick, so the count is at least 1000 and grows while
// running. After the stop, two ticks 200 ms apart show the same text. Then a clear of CNT0, a CNT1
// preset of $FFFFFFFF and a start of CNT1 go out together.
TEST_P(LiveWindowsEveryInterface, CountersStartStopClearAndTakePresets) {
    auto window = Open<zk::CountersWindowLogic>();
    window->Timer1Timer();
    EXPECT_EQ(window->State().Button1Caption, "Start");
    EXPECT_EQ(window->State().Label3Caption, "0");

    window->Input().Edit1Text = "1000";
    window->Button6Click();
    window->Button1Click();  // start CNT0 (10 counts per second)
    window->Timer1Timer();
    EXPECT_EQ(window->State().Button1Caption, "Stop");
    // At least rather than equal: the counter may already have counted after the preset.
    EXPECT_GE(window->Counter0Value(), 1000u);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    window->Timer1Timer();
    EXPECT_GT(window->Counter0Value(), 1000u) << "running";

    window->Button1Click();  // stop
    window->Timer1Timer();
    const std::string stopped = window->State().Label3Caption;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    window->Timer1Timer();
    EXPECT_EQ(window->State().Label3Caption, stopped) << "stopped";

    window->Button3Click();  // clear CNT0
    window->Input().Edit2Text = "$FFFFFFFF";
    window->Button7Click();
    window->Button2Click();  // start CNT1
    window->Timer1Timer();
    EXPECT_EQ(window->State().Label3Caption, "0");
    EXPECT_EQ(window->State().Label4Caption, "4294967295");
    EXPECT_EQ(window->StatusText(), SuccessText());

    // A new opening reads the run state from the module.
    auto next = Open<zk::CountersWindowLogic>();
    // Its first tick reads the run register, so the captions show CNT0 stopped and CNT1 running
    // without any click.
    next->Timer1Timer();
    EXPECT_EQ(next->State().Button1Caption, "Start");
    EXPECT_EQ(next->State().Button2Caption, "Stop");
}

// Each window meets one lost reply, shows the library's foreign-reply text, and recovers on the
// next tick or click.
TEST_P(LiveWindowsEveryInterface, AFaultInEachWindowShowsTheLibrarysTextAndTheNextTickRecovers) {
    {
        SCOPED_TRACE("analog: the unit reads of the first tick");
        auto window = Open<zk::AnalogLiveWindowLogic>();
        // The fifth exchange of the first analog tick falls among its unit reads; with the units
        // unknown, no value is shown.
        FailNextExchange(5);
        window->Timer1Timer();
        EXPECT_EQ(window->StatusText(), ForeignReplyText());
        EXPECT_FALSE(window->UnitsKnown());
        EXPECT_EQ(window->State().InputValues[0], "");
        window->Timer1Timer();
        EXPECT_EQ(window->StatusText(), SuccessText());
        EXPECT_EQ(window->State().InputValues[11], Shown(LevelOf(ModuleModel::ZK4411, 11), true));
    }
    {
        SCOPED_TRACE("digital inputs");
        auto window = Open<zk::DigitalInputsWindowLogic>();
        // The inputs follow the outputs, so a good poll first shows 0x0000F00F, and the failed
        // poll after the change still shows it.
        WriteOutputs(0x0000F00F);
        window->Timer1Timer();
        WriteOutputs(0x00010000);
        FailNextExchange();
        window->Timer1Timer();
        EXPECT_EQ(window->StatusText(), ForeignReplyText());
        EXPECT_EQ(window->State().Values, Bits(0x0000F00F));
        window->Timer1Timer();
        EXPECT_EQ(window->State().Values, Bits(0x00010000));
    }
    {
        SCOPED_TRACE("digital outputs");
        auto window = Open<zk::DigitalOutputsWindowLogic>();
        window->Input().CheckBoxChecked[5] = true;
        // The first write is lost; the repeated click writes output 5 alone.
        FailNextExchange();
        window->Button1Click();
        EXPECT_EQ(window->StatusText(), ForeignReplyText());
        window->Button1Click();
        EXPECT_EQ(window->StatusText(), " Data zapsána");
        EXPECT_EQ(Sim().DigitalOutputs(1), 1u << 5);
    }
    {
        SCOPED_TRACE("status register");
        auto window = Open<zk::StatusRegisterWindowLogic>();
        window->Timer1Timer();
        const Values before = window->State().Values;
        ASSERT_NE(before, Bits(0));
        // Clearing through a separate link leaves the window showing the old bits until one of its
        // polls succeeds.
        zk::DriverModuleLink(data, data.ModuleAddress).ClearStatus();
        FailNextExchange();
        window->Timer1Timer();  // a failed poll keeps the bits it showed
        EXPECT_EQ(window->StatusText(), ForeignReplyText());
        EXPECT_EQ(window->State().Values, before);
        window->Timer1Timer();
        EXPECT_EQ(window->State().Values, Bits(0));
        FailNextExchange();
        window->Button2Click();  // the clear's reply is lost
        EXPECT_EQ(window->StatusText(), ForeignReplyText());
        // The following poll succeeds whether or not the module took the lost clear.
        window->Timer1Timer();
        EXPECT_EQ(window->StatusText(), SuccessText());
    }
    {
        SCOPED_TRACE("counters");
        auto window = Open<zk::CountersWindowLogic>();
        window->Timer1Timer();
        window->Input().Edit1Text = "77";
        window->Button6Click();
        window->Button1Click();
        // The run state was read in the first tick, so the first exchange of this tick is the
        // start/stop write.
        FailNextExchange(1);  // the reply to the start/stop write is lost
        window->Timer1Timer();
        EXPECT_EQ(window->StatusText(), ForeignReplyText());
        // Nothing from the failed tick is shown, so CNT0 still reads 0.
        EXPECT_EQ(window->State().Label3Caption, "0");
        // The next tick reads the run state again (the module did take the
        // write), then carries out the preset still pending.
        window->Timer1Timer();
        EXPECT_EQ(window->State().Button1Caption, "Stop");
        // The preset plus fewer than ten counts at the simulator's rate.
        EXPECT_GE(window->Counter0Value(), 77u);
        EXPECT_LT(window->Counter0Value(), 77u + 10);
        EXPECT_EQ(window->StatusText(), SuccessText());
    }
}

// Test names for the seven interface kinds, indexed by the parameter 0 to 6 in the combo box's
// order.
std::string KindName(const ::testing::TestParamInfo<int>& p) {
    static const char* const names[] = {"Com",          "IsaCard",   "PciCard",     "UsbConverter",
                                        "LanConverter", "ModbusCom", "PciEuartCard"};
    return names[p.param];
}

INSTANTIATE_TEST_SUITE_P(Kinds, LiveWindowsEveryInterface, ::testing::Range(0, 7), KindName);

// --- The three models -------------------------------------------------------------

class LiveWindowsEveryModel : public LiveWindowsSimulator,
                              public ::testing::WithParamInterface<ModuleModel> {};

// Over the LAN converter, each model's input units follow its range cells; combined values are
// checked only for their unit ending.
TEST_P(LiveWindowsEveryModel, AnalogUnitsFollowTheRangeCells) {
    Connect(zk::ikLanConverter, GetParam());
    auto window = Open<zk::AnalogLiveWindowLogic>();
    window->Timer1Timer();
    for (unsigned n = 0; n < zk::kAnalogInputCount; ++n) {
        const bool current = zk::IsCurrentInput(GetParam(), n);
        EXPECT_EQ(window->State().InputValues[n], Shown(LevelOf(GetParam(), n), current)) << n;
        const std::string& pair = window->State().PairValues[n];
        EXPECT_TRUE(pair.ends_with(current ? " mA" : " V")) << n << ": " << pair;
    }
}

// Parameter names built from each model's number.
std::string ModelName(const ::testing::TestParamInfo<ModuleModel>& p) {
    return "ZK" + std::string(zk::ModelNumber(p.param));
}

INSTANTIATE_TEST_SUITE_P(Models, LiveWindowsEveryModel, ::testing::ValuesIn(zk::kModuleModels),
                         ModelName);

TEST_F(LiveWindowsSimulator, ACombinedValueHasTheUnitOfThePairsFirstInput) {
    Connect(zk::ikLanConverter, ModuleModel::ZK4410);
    // AIN2 measures current from now on: "2-0" in mA, "1-2" still in V.
    zk::DriverModuleLink link(data, data.ModuleAddress);
    // The range cell is written before the window opens, so its first tick reads the new unit.
    ASSERT_TRUE(link.WriteCell(zk::AinRangeCell(2), 13).Ok());
    auto window = Open<zk::AnalogLiveWindowLogic>();
    window->Timer1Timer();
    EXPECT_TRUE(window->State().InputValues[2].ends_with(" mA")) << window->State().InputValues[2];
    EXPECT_TRUE(window->State().PairValues[2].ends_with(" mA")) << window->State().PairValues[2];
    EXPECT_TRUE(window->State().PairValues[1].ends_with(" V")) << window->State().PairValues[1];
    EXPECT_TRUE(window->State().PairValues[0].ends_with(" V")) << window->State().PairValues[0];
}

// The window keeps the address it read at FormShow. Changing the record afterwards does not move
// the poll, which still succeeds at address 1.
TEST_F(LiveWindowsSimulator, TheAddressIsTheOneTakenWhenTheWindowWasShown) {
    Connect(zk::ikLanConverter);
    auto window = Open<zk::DigitalInputsWindowLogic>();
    data.ModuleAddress = 9;  // no module there
    window->Timer1Timer();
    EXPECT_EQ(window->StatusText(), SuccessText());
    EXPECT_EQ(window->ModuleAddress(), 1);
}

}  // namespace
