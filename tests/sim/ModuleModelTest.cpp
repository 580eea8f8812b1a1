/*
 * Tests the simulated module by calling Module::Handle directly through Exchanger. Exchanger
 * builds request frames addressed to the module's bus address at a time the test controls. The
 * tests cover identification, configuration memory, analog inputs and calibration, digital
 * loop-back, counters and status. They then cover ModuleBus routing by address and baud rate, and
 * a fault plan that refuses a configuration write.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "CalibratedReading.h"
#include "CalibrationBlock.h"
#include "Module.h"
#include "ModuleBus.h"
#include "WireClient.h"
#include "config/CalibrationConstants.h"
#include "protocol/CommandSet.h"
#include "protocol/RangeCode.h"

namespace zksim {
namespace {

using std::chrono::milliseconds;
using zksimtest::MakeFrame;

// Both the module's power-on time and Exchanger's starting clock, so that counters and signals
// start at zero elapsed time.
const SimClock::time_point kPowerOn{std::chrono::seconds(1000)};

Module MakeModule(ModuleSpec spec) {
    // Starts from the factory configuration memory for the spec's model, address and baud code.
    return Module(spec, ConfigMemory::Factory(spec.Model, spec.Address, spec.BaudCode), kPowerOn);
}

// Takes the five bytes from index 3 onward, the part of a reply after address, command and
// parameter.
zk::FrameData DataOf(const zkwire::Frame& reply) {
    return {reply[3], reply[4], reply[5], reply[6], reply[7]};
}

struct Exchanger {
    zksim::Module Module;
    // Tests advance this to move simulated time between requests.
    SimClock::time_point Now = kPowerOn;

    zkwire::Frame Ask(std::uint8_t command, std::uint8_t parameter,
                      const zk::FrameData& data = {}) {
        // Index 3 of the request is always 0, so only D2 to D5 of `data` reach the module.
        return Module.Handle(
            {Module.BusAddress(), command, parameter, 0, data.D2, data.D3, data.D4, data.D5}, Now);
    }
    double ReadValue(std::uint8_t reg) { return zk::ScaledValueOf(DataOf(Ask(zk::cmdRead, reg))); }
    std::uint32_t ReadU32(std::uint8_t reg) {
        return zk::Unsigned32Of(DataOf(Ask(zk::cmdRead, reg)));
    }
    void Write(std::uint8_t reg, const zk::FrameData& data) { Ask(zk::cmdWrite, reg, data); }
    std::uint8_t ReadConfig(std::uint16_t address) {
        // The address is split into a page, sent as the parameter, and a cell sent in the data.
        // The write test below shows 0x1F85 going out as page 31 with 0x85 in D2 and D3.
        return zk::ConfigValueOf(
            DataOf(Ask(zk::cmdReadConfig, zk::ConfigPage(address), zk::ReadConfigData(address))));
    }
    void WriteConfig(std::uint16_t address, std::uint8_t value) {
        Ask(zk::cmdWriteConfig, zk::ConfigPage(address), zk::WriteConfigData(address, value));
    }
};

TEST(ModuleIdentification, PartsGiveTypeTextAndVersion) {
    struct Case {
        zksim::Model Model;
        const char* Version;
        const char* Expected;
    };
    for (const Case& c :
         {Case{Model::ZK4410, "2.10", "ZK-4410 2.10"}, Case{Model::ZK4411, "1.03", "ZK-4411 1.03"},
          Case{Model::ZK4412, "7", "ZK-4412 7   "}}) {
        ModuleSpec spec;
        spec.Address = 9;
        spec.Model = c.Model;
        spec.Version = c.Version;
        Exchanger ex{MakeModule(spec)};
        std::string text;
        for (std::uint8_t part = 0; part < 3; ++part) {
            const auto reply = ex.Ask(zk::cmdIdentify, part);
            EXPECT_EQ(reply[0], 9);
            EXPECT_EQ(reply[1], zk::cmdIdentify);
            EXPECT_EQ(reply[2], part);
            EXPECT_EQ(reply[3], 0);
            // Reply bytes 4 to 7 hold the four characters of this part.
            text.append(reply.begin() + 4, reply.end());
        }
        EXPECT_EQ(text, c.Expected);
        // Part 3 lies beyond the text, and its data comes back all zero.
        EXPECT_EQ(DataOf(ex.Ask(zk::cmdIdentify, 3)), zk::FrameData{});
    }
}

TEST(ModuleAnswers, UnknownCommandAndRegisterEchoWithZeros) {
    Exchanger ex{MakeModule({})};
    // The sent data is dropped. Only the address, command and parameter are echoed.
    EXPECT_EQ(ex.Ask(55, 7, {0, 1, 2, 3, 4}), (zkwire::Frame{1, 55, 7, 0, 0, 0, 0, 0}));
    EXPECT_EQ(ex.Ask(zk::cmdRead, 99), (zkwire::Frame{1, zk::cmdRead, 99, 0, 0, 0, 0, 0}));
}

TEST(ModuleConfig, FactoryCellsMatchTheToolDefaults) {
    Exchanger ex{MakeModule({})};  // ZK-4411 at 1
    // Config cell i holds input i's range code: inputs 0 to 5 start at code 0 and inputs 6 to 11
    // at code 6.
    for (std::uint16_t i = 0; i < 6; ++i) EXPECT_EQ(ex.ReadConfig(i), 0) << i;
    for (std::uint16_t i = 6; i < 12; ++i) EXPECT_EQ(ex.ReadConfig(i), 6) << i;
    // Each digital group g has three cells from 32 + 3g. These are the initial output state, the
    // input negation and the output negation, as the DigitalIo tests use them.
    for (std::uint16_t g = 0; g < 4; ++g) {
        EXPECT_EQ(ex.ReadConfig(static_cast<std::uint16_t>(32 + 3 * g)), 0);
        EXPECT_EQ(ex.ReadConfig(static_cast<std::uint16_t>(33 + 3 * g)), 255);
        EXPECT_EQ(ex.ReadConfig(static_cast<std::uint16_t>(34 + 3 * g)), 255);
    }
    // Cell 62 holds the baud code and cell 63 the bus address.
    EXPECT_EQ(ex.ReadConfig(62), 4);
    EXPECT_EQ(ex.ReadConfig(63), 1);
    // Identity calibration blocks, ExponentCode by range.
    const std::uint8_t block0[] = {0x00, 0x00, 0x10, 0x27, 0x10, 0x27, 0x83};
    // Cell 7680 starts the block for input 0 at range 0, and the block is seven bytes long.
    for (std::uint16_t k = 0; k < 7; ++k)
        EXPECT_EQ(ex.ReadConfig(static_cast<std::uint16_t>(7680 + k)), block0[k]);
    // Offset 6 is a block's last byte, which differs by range.
    EXPECT_EQ(ex.ReadConfig(CalBlockAddress(3, 4) + 6), 0x84);
    EXPECT_EQ(ex.ReadConfig(CalBlockAddress(11, 13) + 6), 0x86);
}

TEST(ModuleConfig, ReadEchoesAddressAndWriteIsReadBack) {
    Exchanger ex{MakeModule({})};
    const auto read = ex.Ask(zk::cmdReadConfig, 0, zk::ReadConfigData(63));
    // Index 3 is zero, D2 and D3 echo the requested cell 63, and D4 and D5 both carry its value,
    // 1.
    EXPECT_EQ(read, (zkwire::Frame{1, zk::cmdReadConfig, 0, 0, 63, 63, 1, 1}));
    // D2 names the cell; both D2 and D3 come back as they were sent, so that a
    // reply answers one request only.
    EXPECT_EQ(ex.Ask(zk::cmdReadConfig, 0, {0, 63, 0x5A, 0, 0}),
              (zkwire::Frame{1, zk::cmdReadConfig, 0, 0, 63, 0x5A, 1, 1}));
    // A write's reply echoes the request's data unchanged.
    EXPECT_EQ(ex.Ask(zk::cmdWriteConfig, 1, {0, 7, 0xA5, 3, 3}),
              (zkwire::Frame{1, zk::cmdWriteConfig, 1, 0, 7, 0xA5, 3, 3}));

    const auto written = ex.Ask(zk::cmdWriteConfig, 31, zk::WriteConfigData(0x1F85, 0x5A));
    // D2 and D3 carry the cell 0x85 of page 31, and D4 and D5 the value written.
    EXPECT_EQ(written, (zkwire::Frame{1, zk::cmdWriteConfig, 31, 0, 0x85, 0x85, 0x5A, 0x5A}));
    EXPECT_EQ(ex.ReadConfig(0x1F85), 0x5A);
    // The stored value is also visible through Config() without a request.
    EXPECT_EQ(ex.Module.Config().Read(0x1F85), 0x5A);

    // Beyond page 35: reads 0xFF, a write is not kept.
    ex.WriteConfig(36 * 256 + 1, 0x12);
    EXPECT_EQ(ex.ReadConfig(36 * 256 + 1), 0xFF);
}

TEST(ModuleConfig, RefusedWriteIsAcknowledgedButNotStored) {
    Exchanger ex{MakeModule({})};
    const zkwire::Frame request{1, zk::cmdWriteConfig, 0, 0, 40, 40, 0x0F, 0x0F};
    // The third argument refuses the write. The reply is still the request echoed, but cell 40
    // keeps its factory 255.
    EXPECT_EQ(ex.Module.Handle(request, ex.Now, true), request);
    EXPECT_EQ(ex.ReadConfig(40), 255);
}

TEST(ModuleConfig, NewAddressAndSpeedWaitForTheNextPowerOn) {
    Exchanger ex{MakeModule({})};
    ex.WriteConfig(63, 17);
    ex.WriteConfig(62, 8);
    EXPECT_EQ(ex.Module.BusAddress(), 1);
    EXPECT_EQ(ex.Module.BusBaudCode(), 4);
    // The reply still carries address 1, because the running module's address is fixed at
    // power-on.
    EXPECT_EQ(ex.Ask(zk::cmdReadStatus, 0)[0], 1);

    // A new Module built from the same memory picks up cells 63 and 62.
    const Module restarted(ModuleSpec{}, ex.Module.Config(), kPowerOn);
    EXPECT_EQ(restarted.BusAddress(), 17);
    EXPECT_EQ(restarted.BusBaudCode(), 8);
}

// --- Analog inputs -----------------------------------------------------------

struct CalibrationCase {
    zksim::Model Model;
    unsigned Input;
    std::uint8_t Range;
    // Factor applied to the input's reading.
    double GainError;
    double OffsetError;  // counts
    double Reference;    // V or mA, as typed
    double Probe;        // the value checked after calibration, same unit
};

// Each case sets one input's range and skew, then checks that the tool's calibration block
// corrects the reading.
class AnalogCalibration : public ::testing::TestWithParam<CalibrationCase> {
protected:
    // A module whose input `c.input` sees `level`, with the case's errors.
    static Exchanger WithLevel(const CalibrationCase& c, double level) {
        ModuleSpec spec;
        spec.Model = c.Model;
        // Twelve inputs, all at zero with no skew. Only the tested input gets the level and the
        // case's errors.
        spec.Analog.assign(12, AnalogSignal{});
        spec.Analog[c.Input] = {SignalShape::Constant, level};
        spec.Skew.assign(12, InputSkew{});
        spec.Skew[c.Input] = {c.GainError, c.OffsetError};
        Exchanger ex{MakeModule(spec)};
        // Config cell number = input number holds that input's range code.
        ex.WriteConfig(static_cast<std::uint16_t>(c.Input), c.Range);
        return ex;
    }
    static double Uncalibrated(const CalibrationCase& c, double level) {
        // Reads raw converter counts, not a value in V or A.
        return WithLevel(c, level).ReadValue(
            static_cast<std::uint8_t>(zk::regAinUncalibratedValue + c.Input));
    }
};

TEST_P(AnalogCalibration, ToolFormulasMakeTheReadingTrue) {
    const CalibrationCase c = GetParam();
    const zk::RangeFacts& range = *zk::RangeFactsOf(c.Range);
    // The calibrated register reports V or A.
    const double unitScale = range.Current ? 1e-3 : 1.0;
    // One count in the reported unit. On range 0, where 2.5 V reads 2500 counts, it is 0.001 V.
    const double countSize = unitScale / range.ReferenceScale;

    const double zero = Uncalibrated(c, 0.0);
    const double span = Uncalibrated(c, c.Reference);
    // With no signal, the raw reading is the offset error within 0.051 count.
    EXPECT_NEAR(zero, c.OffsetError, 0.051);

    // The tool's computation of the block.
    const auto offset = zk::ComputeOffset(zero);
    const auto gain = zk::ComputeCalibration(c.Range, zero, span, c.Reference);
    // Without both results the block cannot be built, so the test stops here.
    ASSERT_TRUE(offset && gain);
    const zk::CalibrationBytes block = zk::EncodeCalibrationBlock(
        {*offset, gain->GainCode, gain->GainDivisor, gain->ExponentCode});

    Exchanger ex = WithLevel(c, c.Probe);
    const auto reg = static_cast<std::uint8_t>(zk::regAinValue + c.Input);
    // Read with the factory block still in place, so the skew shows.
    const double before = ex.ReadValue(reg);
    for (std::uint16_t k = 0; k < 7; ++k) {
        const auto address = static_cast<std::uint16_t>(CalBlockAddress(c.Input, c.Range) + k);
        ex.WriteConfig(address, block[k]);
        // Each byte is read back to confirm it was stored before the next is written.
        ASSERT_EQ(ex.ReadConfig(address), block[k]);
    }
    const auto reply = ex.Ask(zk::cmdRead, reg);
    // Only the low seven bits of reply byte 7 are compared with the range's exponent code.
    EXPECT_EQ(reply[7] & 0x7F, range.ExponentCode & 0x7F);
    const double after = zk::ScaledValueOf(DataOf(reply));

    const double truth = c.Probe * unitScale;
    // Guards the case itself: the skew must move the uncorrected reading by more than three
    // counts.
    EXPECT_GT(std::fabs(before - truth), 3 * countSize) << "errors too small to show anything";
    const double tolerance =
        zktest::CalibratedReadingTolerance(truth / countSize, span - zero, gain->GainCode) *
        countSize;
    EXPECT_LE(std::fabs(after - truth), tolerance) << after << " for " << truth;
}

INSTANTIATE_TEST_SUITE_P(
    Ranges, AnalogCalibration,
    ::testing::Values(CalibrationCase{Model::ZK4411, 0, 0, 1.03, 12.0, 9.0, 4.321},
                      CalibrationCase{Model::ZK4411, 3, 3, 0.97, -33.4, 0.875, -0.6},
                      CalibrationCase{Model::ZK4411, 7, 13, 1.012, 25.0, 19.0, 12.5},
                      CalibrationCase{Model::ZK4412, 2, 6, 0.95, -40.0, 20.0, -17.0},
                      CalibrationCase{Model::ZK4410, 11, 9, 1.2, 7.0, 1.8, 0.7},
                      CalibrationCase{Model::ZK4410, 5, 12, 1.05, 15.0, 0.19, 0.1}),
    [](const ::testing::TestParamInfo<CalibrationCase>& param) {
        // Gives names such as Ain7Range13, from the input and range.
        return "Ain" + std::to_string(param.param.Input) + "Range" +
               std::to_string(param.param.Range);
    });

// One constant level per input with no skew, so that readings can be compared exactly.
ModuleSpec ExactSignals(Model model, const std::vector<double>& levels) {
    ModuleSpec spec;
    spec.Model = model;
    for (double level : levels) {
        spec.Analog.push_back({SignalShape::Constant, level});
        spec.Skew.push_back({});
    }
    return spec;
}

TEST(AnalogInputs, FactoryBlockReportsVoltsAndAmperes) {
    // Input 0 sees 2.5 V at factory range 0, and input 6 sees 12 mA at factory range 6.
    Exchanger ex{MakeModule(ExactSignals(Model::ZK4411, {2.5, 0, 0, 0, 0, 0, 12.0}))};
    const auto volts = ex.Ask(zk::cmdRead, 0);
    EXPECT_EQ(volts[7], 3);
    EXPECT_DOUBLE_EQ(zk::ScaledValueOf(DataOf(volts)), 2.5);
    const auto amperes = ex.Ask(zk::cmdRead, 6);
    EXPECT_EQ(amperes[7], 6);
    // 12 mA is reported in amperes, as 0.012.
    EXPECT_DOUBLE_EQ(zk::ScaledValueOf(DataOf(amperes)), 0.012);
    // Uncalibrated: counts of 1/ReferenceScale (mV, uA).
    EXPECT_DOUBLE_EQ(ex.ReadValue(208), 2500.0);
    EXPECT_DOUBLE_EQ(ex.ReadValue(214), 12000.0);
}

TEST(AnalogInputs, ConverterSaturatesBeyondTheRange) {
    Exchanger ex{MakeModule(ExactSignals(Model::ZK4410, {30.0, -30.0}))};
    ex.WriteConfig(1, 7);  // 10V st: unipolar
    // Input 0 stays at factory range 0, where 30 V reads as 12.5. Input 1's new range limits -30 V
    // to -0.5.
    EXPECT_DOUBLE_EQ(ex.ReadValue(0), 12.5);
    EXPECT_DOUBLE_EQ(ex.ReadValue(1), -0.5);
}

TEST(AnalogInputs, SineFollowsTime) {
    ModuleSpec spec;
    spec.Model = Model::ZK4410;
    // Level 1, swing 2, period 4 s, with time counted from power-on: the peak is 1 + 2 = 3 and the
    // trough 1 - 2 = -1.
    spec.Analog = {{SignalShape::Sine, 1.0, 2.0, 4.0}};
    spec.Skew = {{}};
    Exchanger ex{MakeModule(spec)};
    ex.Now = kPowerOn + std::chrono::seconds(1);  // a quarter period: the peak
    EXPECT_DOUBLE_EQ(ex.ReadValue(0), 3.0);
    ex.Now = kPowerOn + std::chrono::seconds(3);
    EXPECT_DOUBLE_EQ(ex.ReadValue(0), -1.0);
}

TEST(AnalogInputs, NoiseStaysWithinItsPeak) {
    ModuleSpec spec;
    spec.Model = Model::ZK4410;
    // A constant 1.0 with a noise peak of 0.1, so readings fall between 0.9 and 1.1.
    spec.Analog = {{SignalShape::Constant, 1.0, 0, 10, 0.1}};
    spec.Skew = {{}};
    Exchanger ex{MakeModule(spec)};
    double low = 10, high = -10;
    for (int i = 0; i < 200; ++i) {
        const double v = ex.ReadValue(0);
        low = std::min(low, v);
        high = std::max(high, v);
    }
    EXPECT_GE(low, 0.9);
    EXPECT_LE(high, 1.1);
    // Also checks that the noise actually varies the readings.
    EXPECT_GT(high - low, 0.05);
}

TEST(AnalogInputs, PairRegistersGiveTheDifference) {
    const std::vector<double> levels{1.0, 2.5, -3.0, 0.25, 4.0, 7.5,
                                     9.0, 8.0, 1.5,  -2.0, 0.5, 3.125};
    Exchanger ex{MakeModule(ExactSignals(Model::ZK4410, levels))};
    for (unsigned row = 0; row < 12; ++row) {
        const zk::AinPair pair = zk::AinPairOfRow(row);
        // Registers 17 to 28 map row by row onto the input pairs given by AinPairOfRow.
        const auto reply = ex.Ask(zk::cmdRead, static_cast<std::uint8_t>(17 + row));
        EXPECT_EQ(reply[7], 3);
        EXPECT_NEAR(zk::ScaledValueOf(DataOf(reply)), levels[pair.First] - levels[pair.Second],
                    1e-9)
            << row;
    }
}

// --- Digital inputs and outputs -------------------------------------------------

TEST(DigitalIo, LoopBackAppliesBothNegations) {
    struct Case {
        std::uint8_t DinNegation;
        std::uint8_t DoutNegation;
        std::uint32_t Written;
        std::uint32_t Expected;
    };
    for (const Case& c :
         {Case{255, 255, 0x80000001, 0x80000001}, Case{0, 255, 0x80000001, 0x7FFFFFFE},
          Case{0, 0, 0x12345678, 0x12345678}, Case{0x0F, 0, 0x000000FF, 0x0F0F0FF0}}) {
        Exchanger ex{MakeModule({})};
        for (std::uint16_t g = 0; g < 4; ++g) {
            ex.WriteConfig(static_cast<std::uint16_t>(33 + 3 * g), c.DinNegation);
            ex.WriteConfig(static_cast<std::uint16_t>(34 + 3 * g), c.DoutNegation);
        }
        ex.Write(zk::regDigitalIo, zk::BitMap32Data(c.Written));
        EXPECT_EQ(ex.ReadU32(zk::regDigitalIo), c.Expected) << std::hex << c.Written;
    }
}

TEST(DigitalIo, PatternInputsIgnoreTheOutputs) {
    ModuleSpec spec;
    spec.DigitalInputs = 0x00FF00AA;
    Exchanger ex{MakeModule(spec)};
    ex.WriteConfig(33, 0x0F);  // DIN0-7 negation only
    for (std::uint16_t g = 1; g < 4; ++g) ex.WriteConfig(static_cast<std::uint16_t>(33 + 3 * g), 0);
    ex.Write(zk::regDigitalIo, zk::BitMap32Data(0xFFFFFFFF));
    // The pattern replaces the loop-back, and only byte 0 is negated: 0xAA ^ 0x0F = 0xA5.
    EXPECT_EQ(ex.ReadU32(zk::regDigitalIo), 0x00FF00A5u);
    EXPECT_EQ(ex.Module.DigitalOutputs(), 0xFFFFFFFFu);  // the outputs hold what was written
}

TEST(DigitalIo, OutputsStartInTheirInitialState) {
    ModuleSpec spec;
    ConfigMemory config = ConfigMemory::Factory(spec.Model, 1, 4);
    config.Write(32, 0x81);
    // Cell 41 is 32 + 3 * 3, the initial state of group 3, the top byte.
    config.Write(41, 0x40);
    Exchanger ex{Module(spec, config, kPowerOn)};
    EXPECT_EQ(ex.ReadU32(zk::regDigitalIo),
              0x40000081u);  // factory negations cancel in the loop-back
    EXPECT_EQ(ex.Module.DigitalOutputs(), 0x40000081u);
}

// --- Counters and status ----------------------------------------------------------

TEST(Counters, CountWhileRunningWithPresetAndClear) {
    Exchanger ex{MakeModule({})};
    EXPECT_EQ(ex.ReadU32(zk::regCounter0), 0u);
    // D2 is a bit mask of running counters: bit 0 is CNT0 and bit 1 is CNT1.
    ex.Write(zk::regCounterRun, {0, 3, 0, 0, 0});
    EXPECT_EQ(DataOf(ex.Ask(zk::cmdRead, zk::regCounterRun)).D2, 3);
    ex.Now += milliseconds(2500);
    // In 2.5 s CNT0 counts 25 and CNT1 counts 2, so CNT0 runs at ten counts a second and CNT1 at
    // one.
    EXPECT_EQ(ex.ReadU32(zk::regCounter0), 25u);
    EXPECT_EQ(ex.ReadU32(zk::regCounter1), 2u);

    ex.Write(zk::regCounterRun, {0, 2, 0, 0, 0});  // stops CNT0, CNT1 runs on
    ex.Now += milliseconds(1000);
    EXPECT_EQ(ex.ReadU32(zk::regCounter0), 25u);
    EXPECT_EQ(ex.ReadU32(zk::regCounter1), 3u);

    // The clear mask takes the same bits: 1 clears only CNT0.
    ex.Write(zk::regCounterClear, {0, 1, 0, 0, 0});  // CNT0 only
    EXPECT_EQ(ex.ReadU32(zk::regCounter0), 0u);
    EXPECT_EQ(ex.ReadU32(zk::regCounter1), 3u);

    ex.Write(zk::regCounter1, zk::Unsigned32Data(0xFFFFFFFF));  // a preset of -1
    EXPECT_EQ(ex.ReadU32(zk::regCounter1), 4294967295u);
    ex.Now += milliseconds(2000);
    // 0xFFFFFFFF plus 2 counts wraps to 1.
    EXPECT_EQ(ex.ReadU32(zk::regCounter1), 1u);  // wrapped
}

TEST(Status, PowerUpBitsUntilCleared) {
    Exchanger ex{MakeModule({})};
    // A fresh module reports both the power and reset bits until they are cleared.
    EXPECT_EQ(zk::BitMap32Of(DataOf(ex.Ask(zk::cmdReadStatus, 0))), kStatusPwr | kStatusRst);
    EXPECT_EQ(ex.Ask(zk::cmdClearStatus, 0),
              (zkwire::Frame{1, zk::cmdClearStatus, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(zk::BitMap32Of(DataOf(ex.Ask(zk::cmdReadStatus, 0))), 0u);
}

// --- The bus ---------------------------------------------------------------------

std::vector<Module> TwoModules() {
    // The first module is the default, at address 1. The second is a ZK-4412 at address 7 with
    // baud code 6.
    ModuleSpec first;
    ModuleSpec second;
    second.Address = 7;
    second.Model = Model::ZK4412;
    second.BaudCode = 6;
    return {MakeModule(first), MakeModule(second)};
}

TEST(ModuleBus, RoutesByAddressAndStaysSilentForOthers) {
    ModuleBus bus(TwoModules(), {});
    const auto reply = bus.Exchange(MakeFrame(7, zk::cmdIdentify, 0), std::nullopt, kPowerOn);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->Reply[0], 7);
    // No module has address 2, so nothing is returned and the exchange is not counted.
    EXPECT_FALSE(bus.Exchange(MakeFrame(2, zk::cmdIdentify, 0), std::nullopt, kPowerOn));
    EXPECT_EQ(bus.ExchangeCount(), 1u);
}

TEST(ModuleBus, AnswersOnlyAtTheModulesSpeed) {
    ModuleBus bus(TwoModules(), {});
    // A baud code of 4 answers at 9600 and not at 19200. A code of 6 answers at 38400.
    EXPECT_TRUE(bus.Exchange(MakeFrame(1, zk::cmdReadStatus, 0), 9600u, kPowerOn));
    EXPECT_FALSE(bus.Exchange(MakeFrame(1, zk::cmdReadStatus, 0), 19200u, kPowerOn));
    EXPECT_TRUE(bus.Exchange(MakeFrame(7, zk::cmdReadStatus, 0), 38400u, kPowerOn));
    // Only answered exchanges are counted.
    EXPECT_EQ(bus.ExchangeCount(), 2u);
}

TEST(ModuleBus, RefusedConfigWriteIsNotStored) {
    FaultPlan plan;
    // The status read that comes first is not a configuration write, so the write to cell 41 is
    // the one refused.
    plan.Rules = {{Fault::RefuseConfigWrite, 0, 2, 0}};  // the second configuration write
    ModuleBus bus(TwoModules(), plan);
    const auto write = [&](std::uint8_t cell, std::uint8_t value) {
        return bus.Exchange(MakeFrame(1, zk::cmdWriteConfig, 0, cell, cell, value, value),
                            std::nullopt, kPowerOn);
    };
    bus.Exchange(MakeFrame(1, zk::cmdReadStatus, 0), std::nullopt, kPowerOn);
    const auto first = write(40, 1);
    const auto second = write(41, 2);
    // A refused write is still answered. Only ConfigStored and Fault show the refusal.
    ASSERT_TRUE(first && second);
    EXPECT_TRUE(first->ConfigStored);
    EXPECT_FALSE(second->ConfigStored);
    EXPECT_EQ(second->Fault, Fault::RefuseConfigWrite);
    EXPECT_EQ(bus.FindByBusAddress(1)->Config().Read(40), 1);
    // Cell 41 keeps its factory 0.
    EXPECT_EQ(bus.FindByBusAddress(1)->Config().Read(41), 0);
}

}  // namespace
}  // namespace zksim
