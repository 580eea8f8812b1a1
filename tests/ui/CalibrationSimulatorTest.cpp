// Calibration through the window logic, a real driver library and the module
// simulator: every range of every model's inputs, each input with its own
// gain and offset error. Afterwards the module reads the applied value.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>

#include "CalibratedReading.h"
#include "ProgramChild.h"
#include "RuntimeFolderScope.h"
#include "SimulatorFixture.h"
#include "TestHost.h"
#include "comm/DriverLayer.h"
#include "comm/ModuleLink.h"
#include "config/CalibrationConstants.h"
#include "protocol/CommandSet.h"
#include "protocol/InterfaceKind.h"
#include "protocol/RangeCode.h"
#include "ui/CalibrationWindowLogic.h"
#include "ui/ConnectionWindowLogic.h"

namespace {

using zk::CalibrationWindowLogic;

// This is the log line that a finished calibration leaves fifth from the end.
const std::string kCalibratedLine = "Vstup zkalibrován.";

// The value as a technician types it, with a comma.
std::string Typed(double value) {
    // Six significant digits with a comma, as a technician would type them. For example, -0.45
    // becomes "-0,45" and 18.5 becomes "18,5".
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", value);
    std::string typed = text;
    for (char& c : typed)
        if (c == '.') c = ',';
    return typed;
}

// Each case names the simulated model, the connection window's interface index, and the name used
// in test names and failure output.
struct ModelCase {
    zksim::Model Model;
    int Interface;
    const char* Name;
};

// Gives gtest a readable name for the parameter in failure messages.
void PrintTo(const ModelCase& c, std::ostream* os) { *os << c.Name; }

struct RangeCase {
    unsigned Input;
    unsigned Range;
    double Level;  // applied at the span point, V or mA
};

// Each model's inputs with every range of their kind.
std::vector<RangeCase> RangeCasesOf(zksim::Model model) {
    // 80-100 % of each range; some below zero in the ranges that have it.
    const double levels[] = {9.0, -4.5, 1.8, 0.9,  -0.45, 0.18, 20.0,
                             9.5, 4.2,  1.7, 0.85, 0.45,  0.19, 18.5};
    // The twelve inputs are split by kind for the model, so that each range is tried only on
    // inputs that can take it.
    std::vector<unsigned> voltageInputs, currentInputs;
    for (unsigned input = 0; input < 12; ++input)
        (zk::IsCurrentInput(model, input) ? currentInputs : voltageInputs).push_back(input);
    std::vector<RangeCase> cases;
    unsigned nextVoltage = 0, nextCurrent = 0;
    // The ranges of each kind go round their inputs in turn. For example, with three voltage
    // inputs, the voltage ranges go to the first, second and third input, then the first again. A
    // kind the model lacks is skipped.
    for (unsigned range = 0; range < zk::kRangeCodeCount; ++range) {
        std::vector<unsigned>& inputs = zk::IsCurrentRange(range) ? currentInputs : voltageInputs;
        if (inputs.empty()) continue;
        unsigned& next = zk::IsCurrentRange(range) ? nextCurrent : nextVoltage;
        cases.push_back({inputs[next++ % inputs.size()], range, levels[range]});
    }
    return cases;
}

class CalibrationThroughTheSimulator : public zktest::SimulatorFixture,
                                       public ::testing::WithParamInterface<ModelCase> {
protected:
    void SetUp() override {
        zksim::SimulatorOptions options;
        options.Modules[0].Model = GetParam().Model;
        StartSimulator(options);
        data.UdpPort = UdpPort();
        zk::ConnectionWindowLogic connection(host, &data);
        connection.FormShow();
        // The model is connected through the window logic with its own interface, so each model
        // also exercises a different transport.
        connection.Input().ComboBox2Index = GetParam().Interface;
        connection.ComboBox2Change();
        connection.Button1Click();
        ASSERT_TRUE(zk::ConnectionUsable(data)) << connection.State().Panel1Text;
        // The link is built only once the connection is usable. It reads registers of the module
        // at the address the connection found.
        link = std::make_unique<zk::DriverModuleLink>(data, data.ModuleAddress);
    }
    void TearDown() override {
        std::uint32_t handle = data.DriverHandle;
        if (zk::ConnectionUsable(data)) zk::DriverClose(data.InterfaceType, handle);
        SimulatorFixture::TearDown();
    }

    void Apply(unsigned input, double level, double gainError, double offsetError) {
        ASSERT_TRUE(Sim().SetInputSkew(1, input, {gainError, offsetError}));
        ASSERT_TRUE(Sim().SetAnalogSignal(1, input, {zksim::SignalShape::Constant, level}));
    }
    zk::ModuleReply Read(std::uint8_t reg) {
        const zk::ModuleReply reply = link->ReadRegister(reg);
        EXPECT_TRUE(reply.Ok()) << reply.Text;
        return reply;
    }

    zk::TData data;
    zktest::TestHost host;
    std::unique_ptr<zk::DriverModuleLink> link;
};

TEST_P(CalibrationThroughTheSimulator, EveryRangeReadsTrueAfterwards) {
    // The two index formulas differ, so that neighbouring cases get different pairs of gain and
    // offset error.
    const double gainErrors[] = {1.0123, 0.9871, 1.0452, 0.9634, 1.0007, 1.0291, 0.9915};
    const double offsetErrors[] = {-7.3, 12.0, 3.5, -0.4, 25.6, -18.2, 2.5};
    const std::vector<RangeCase> cases = RangeCasesOf(GetParam().Model);
    for (std::size_t n = 0; n < cases.size(); ++n) {
        const RangeCase& c = cases[n];
        const zk::RangeFacts& range = *zk::RangeFactsOf(c.Range);
        const double gainError = gainErrors[(n + c.Range) % 7];
        const double offsetError = offsetErrors[(3 * n + c.Range) % 7];
        SCOPED_TRACE("AIN" + std::to_string(c.Input) + " " + std::string(range.Text) +
                     ", gain error " + std::to_string(gainError) + ", offset error " +
                     std::to_string(offsetError));

        // A new window is used for each range, so no calibration state carries over between cases.
        CalibrationWindowLogic window(host, &data);
        window.Input().ComboBox2Index = static_cast<int>(c.Input);
        window.Input().ComboBox1Index = static_cast<int>(c.Range);
        Apply(c.Input, 0.0, gainError, offsetError);  // shorted
        window.Button1Click();
        // Button1 writes the chosen range into the input's configuration byte before the zero is
        // taken.
        ASSERT_EQ(Sim().ConfigByte(1, static_cast<std::uint16_t>(c.Input)), c.Range);
        const auto uncalibrated = static_cast<std::uint8_t>(zk::regAinUncalibratedValue + c.Input);
        // The zero and span are read from the uncalibrated register. These are the same readings
        // the window uses, so the expected block can be recomputed from them.
        const double zero = zk::ScaledValueOf(Read(uncalibrated).Data);
        window.Button2Click();
        ASSERT_EQ(window.CalState(), range.Current ? zk::CalibrationState::CurrentSpan
                                                   : zk::CalibrationState::VoltageSpan);

        Apply(c.Input, c.Level, gainError, offsetError);
        const double span = zk::ScaledValueOf(Read(uncalibrated).Data);
        // The value the module reports in V or A, and the size of its last
        // decimal.
        const double truth = range.Current ? c.Level / 1000.0 : c.Level;
        const auto value = static_cast<std::uint8_t>(zk::regAinValue + c.Input);
        const zk::ModuleReply before = Read(value);
        // One count is 10 to the minus the low seven bits of D5. For example, 4 in those bits
        // gives a count of 0.0001.
        const double count = std::pow(10.0, -static_cast<int>(before.Data.D5 & 0x7F));
        // The skewed reading must be more than two counts off. Otherwise a passing check after
        // calibration would prove nothing.
        EXPECT_GT(std::fabs(zk::ScaledValueOf(before.Data) - truth), 2 * count)
            << "errors too small to tell";

        const std::uint16_t start = zk::CalBlockAddress(c.Input, c.Range);
        // Byte 7 of the block is read before the calibration, so that the check below can show it
        // was left as it was.
        const auto byte7 = Sim().ConfigByte(1, static_cast<std::uint16_t>(start + 7));
        window.Input().Edit2Text = Typed(c.Level);
        window.Button2Click();
        const std::vector<std::string>& log = window.State().Memo1Lines;
        ASSERT_GE(log.size(), 5u);
        ASSERT_EQ(log.end()[-5], kCalibratedLine) << log.back();
        EXPECT_EQ(window.CalState(), zk::CalibrationState::Idle);

        // The module's block holds what the computation gives, byte 7 untouched.
        const auto offset = zk::ComputeOffset(zero);
        // The expected block is computed from the same zero and span readings, so the module's
        // bytes must match exactly.
        const auto gain = zk::ComputeCalibration(c.Range, zero, span, c.Level);
        ASSERT_TRUE(offset && gain);
        const zk::CalibrationBytes expected = zk::EncodeCalibrationBlock(
            {*offset, gain->GainCode, gain->GainDivisor, gain->ExponentCode});
        for (unsigned k = 0; k < 7; ++k)
            EXPECT_EQ(Sim().ConfigByte(1, static_cast<std::uint16_t>(start + k)), expected[k])
                << "byte " << k;
        EXPECT_EQ(Sim().ConfigByte(1, static_cast<std::uint16_t>(start + 7)), byte7);

        // And it reads true, as far as the block's precision goes.
        const zk::ModuleReply after = Read(value);
        EXPECT_EQ(after.Data.D5 & 0x7F, range.ExponentCode & 0x7F);
        const double afterCount = std::pow(10.0, -static_cast<int>(after.Data.D5 & 0x7F));
        // The tolerance helper works in counts. So the truth is divided into counts and the result
        // is scaled back into V or A.
        const double tolerance =
            zktest::CalibratedReadingTolerance(truth / afterCount, span - zero, gain->GainCode) *
            afterCount;
        EXPECT_LE(std::fabs(zk::ScaledValueOf(after.Data) - truth), tolerance)
            << zk::ScaledValueOf(after.Data) << " for " << truth;
    }
}

// What a technician does with the simulator program: calibrate AIN0 in
// "+/- 10V ss" over the USB converter, shorting the input and then applying
// 9 V with "zkmodsim ctl", and typing 9,0. The module's own error (its
// default skew) is gone afterwards.
TEST(CalibrationAgainstTheSimulatorProgram, SucceedsAndReadsTrue) {
    zktest::RuntimeFolderScope runtime;
    // Runs the simulator program without COM and UDP. It waits up to 20 s for it to report that it
    // is ready.
    zktest::ProgramChild simulator(ZKMODSIM_PATH, {"--no-com", "--no-udp"});
    ASSERT_TRUE(simulator.WaitForLine("ready", 20000)) << simulator.ErrorText();
    // Each signal change runs the program's ctl command on module 0 and counts as done only when
    // it exits with 0.
    const auto ctl = [](const std::string& signal) {
        zktest::ProgramChild child(ZKMODSIM_PATH, {"ctl", "signal", "0", signal});
        const int code = child.Wait(20000);
        EXPECT_EQ(code, 0) << signal << ": " << child.ErrorText();
        return code == 0;
    };

    zk::TData data;
    zktest::TestHost host;
    zk::ConnectionWindowLogic connection(host, &data);
    connection.FormShow();
    // The USB converter is the transport left open, since COM and UDP are off.
    connection.Input().ComboBox2Index = zk::ikUsbConverter;
    connection.ComboBox2Change();
    connection.Button1Click();
    ASSERT_TRUE(zk::ConnectionUsable(data)) << connection.State().Panel1Text;

    CalibrationWindowLogic window(host, &data);
    window.Button1Click();  // AIN0, "+/- 10V ss"
    ASSERT_EQ(window.CalState(), zk::CalibrationState::VoltageZero);
    ASSERT_TRUE(ctl("const:0"));
    window.Button2Click();
    ASSERT_EQ(window.CalState(), zk::CalibrationState::VoltageSpan)
        << window.State().Memo1Lines.back();
    ASSERT_TRUE(ctl("const:9"));
    window.Input().Edit2Text = "9,0";
    window.Button2Click();
    const std::vector<std::string>& log = window.State().Memo1Lines;
    ASSERT_GE(log.size(), 5u);
    EXPECT_EQ(log.end()[-5], kCalibratedLine) << log.end()[-4];

    // A timer tick shows the calibrated reading in Edit3 with a comma, which is parsed back for
    // the check.
    window.Timer1Timer();
    const auto shown = zk::ParseEnteredValue(window.State().Edit3Text, ",");
    ASSERT_TRUE(shown) << window.State().Edit3Text;
    // The 9 V reading is given to the helper as 9000 counts of 1 mV, then divided by 1000 to give
    // volts.
    const double tolerance =
        zktest::CalibratedReadingTolerance(9000, 9000, window.Block().GainCode) / 1000;
    EXPECT_NEAR(*shown, 9.0, tolerance);

    std::uint32_t handle = data.DriverHandle;
    zk::DriverClose(data.InterfaceType, handle);
}

// Each model uses a different interface: LAN converter, USB converter and COM. The name lambda
// makes each test's name its model.
INSTANTIATE_TEST_SUITE_P(
    Models, CalibrationThroughTheSimulator,
    ::testing::Values(ModelCase{zksim::Model::ZK4410, zk::ikLanConverter, "ZK4410"},
                      ModelCase{zksim::Model::ZK4411, zk::ikUsbConverter, "ZK4411"},
                      ModelCase{zksim::Model::ZK4412, zk::ikCom, "ZK4412"}),
    [](const ::testing::TestParamInfo<ModelCase>& p) { return std::string(p.param.Name); });

}  // namespace
