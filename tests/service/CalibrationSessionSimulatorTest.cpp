// The calibration record end to end: a real driver library to the in-process
// simulator, whose input carries a known gain and offset error. As found the
// input fails by exactly that error, the adjustment (the two-point
// calibration) corrects it, and as left it passes.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "InProcessSimulator.h"
#include "comm/ConnectionSetup.h"
#include "comm/DriverLayer.h"
#include "comm/ModuleLink.h"
#include "protocol/CalibrationLayout.h"
#include "protocol/ConfigMap.h"
#include "protocol/InterfaceKind.h"
#include "service/CalibrationDecision.h"
#include "service/CalibrationSession.h"

namespace {

using namespace zk;

// A module's error: it reads applied x 1000 x gain + offset counts (mV).
constexpr double kGain = 1.02;
constexpr double kOffsetCounts = -15;
constexpr unsigned kInput = 2;

class CalibrationSessionSimulator : public ::testing::Test {
protected:
    void SetUp() override {
        zksim::SimulatorOptions options;
        options.Cards = false;
        options.UdpHost6.clear();
        simulator_.emplace(options);
        ASSERT_TRUE(simulator_->Running()) << simulator_->StartError();
        data.InterfaceType = ikLanConverter;
        data.UdpPort = Sim().UdpPort();
        ASSERT_TRUE(ConnectTo(data, {1, 4, 0, {}}, {}).Ok());
        link.emplace(data, data.ModuleAddress);
        ASSERT_TRUE(Sim().SetInputSkew(1, kInput, {kGain, kOffsetCounts}));
    }
    void TearDown() override {
        std::uint32_t handle = data.DriverHandle;
        if (ConnectionUsable(data)) DriverClose(data.InterfaceType, handle);
    }
    zksim::Simulator& Sim() { return simulator_->Sim(); }
    void Apply(double value, double noise = 0) {
        ASSERT_TRUE(
            Sim().SetAnalogSignal(1, kInput, {zksim::SignalShape::Constant, value, 0, 10, noise}));
    }
    RecordSetup Setup(unsigned range) {
        RecordSetup setup = DefaultRecordSetup(kInput, range);
        setup.Module = RecordedModuleOf(data, "");
        // Short waits: readings of a constant signal are stable at once.
        setup.Stability = {3, setup.Stability.BandPercent, 5, 2000};
        setup.Technician = "Test";
        return setup;
    }

    TData data;
    std::optional<DriverModuleLink> link;
    SteadyWaitClock clock;

private:
    std::optional<zktest::InProcessSimulator> simulator_;
};

TEST_F(CalibrationSessionSimulator, AsFoundFailsByTheSkewAdjustedAsLeftPasses) {
    CalibrationSession session(*link, clock);
    ASSERT_TRUE(session.Begin(Setup(0)).Ok());  // "+/- 10V ss"
    EXPECT_EQ(Sim().ConfigByte(1, AinRangeCell(kInput)), 0);

    while (session.Step() == RecordStep::AsFound) {
        Apply(session.NominalValue());
        const StepOutcome outcome = session.MeasurePoint(session.NominalValue());
        ASSERT_EQ(outcome.Result, StepResult::Done) << outcome.Text;
    }
    const CalibrationRecord& record = session.Record();
    ASSERT_EQ(record.AsFound.size(), 5u);
    for (const PointReading& point : record.AsFound) {
        // What the simulated input adds: the gain's share of the value and the
        // offset, in V; within one count (1 mV) as the module reports it.
        const double skew = point.Applied * (kGain - 1) + kOffsetCounts / 1000;
        EXPECT_NEAR(point.Error, skew, 0.001) << point.Applied;
        EXPECT_NEAR(point.ErrorPercent, skew / 20 * 100, 0.005) << point.Applied;
    }
    EXPECT_FALSE(session.AsFoundPasses());
    EXPECT_FALSE(session.CanSkipAdjustment());
    ASSERT_EQ(session.Step(), RecordStep::AdjustZero);

    Apply(0.0);
    ASSERT_EQ(session.MeasureZero().Result, StepResult::Done);
    Apply(9.0);
    EXPECT_DOUBLE_EQ(session.NominalValue(), 9.0);
    const StepOutcome adjusted = session.MeasureSpan(9.0);
    ASSERT_EQ(adjusted.Result, StepResult::Done) << adjusted.Text;
    EXPECT_EQ(adjusted.Text, "Vstup zkalibrován.");

    while (session.Step() == RecordStep::AsLeft) {
        Apply(session.NominalValue());
        const StepOutcome outcome = session.MeasurePoint(session.NominalValue());
        ASSERT_EQ(outcome.Result, StepResult::Done) << outcome.Text;
    }
    ASSERT_EQ(session.Step(), RecordStep::Done);
    for (const PointReading& point : record.AsLeft) EXPECT_NEAR(point.Error, 0.0, 0.001);
    EXPECT_TRUE(PhasePasses(record.AsLeft));
    EXPECT_TRUE(RecordPasses(record));

    // The block as the module held it before and holds it now: the factory
    // identity, then offset +15 and gain code 10200 (1.02 x 10000).
    EXPECT_EQ(record.ConstantsBefore, (CalibrationBytes{0x00, 0x00, 0x10, 0x27, 0x10, 0x27, 0x83}));
    EXPECT_EQ(record.ConstantsAfter, (CalibrationBytes{0x0F, 0x00, 0xD8, 0x27, 0x10, 0x27, 0x83}));
    for (unsigned k = 0; k < kCalibrationStoredBytes; ++k)
        EXPECT_EQ(Sim().ConfigByte(1, static_cast<std::uint16_t>(CalBlockAddress(kInput, 0) + k)),
                  record.ConstantsAfter[k]);
    EXPECT_TRUE(record.Adjustment.Performed);
    EXPECT_DOUBLE_EQ(record.Adjustment.ZeroReading, kOffsetCounts);
}

TEST_F(CalibrationSessionSimulator, ACurrentRangeIsReadInMilliamperes) {
    // AIN8 of a ZK-4411 is a current input; its error in uA counts.
    constexpr unsigned kCurrentInput = 8;
    ASSERT_TRUE(Sim().SetInputSkew(1, kCurrentInput, {1.0, 30}));  // +30 uA
    RecordSetup setup = Setup(13);                                 // "20mA st"
    setup.Input = kCurrentInput;
    setup.PointPercents = {50};
    CalibrationSession session(*link, clock);
    ASSERT_TRUE(session.Begin(setup).Ok());
    ASSERT_TRUE(Sim().SetAnalogSignal(1, kCurrentInput, {zksim::SignalShape::Constant, 10.0}));
    ASSERT_EQ(session.MeasurePoint(10.0).Result, StepResult::Done);
    EXPECT_NEAR(session.Record().AsFound[0].Mean, 10.030, 0.0005);
    EXPECT_NEAR(session.Record().AsFound[0].ErrorPercent, 0.15, 0.003);
    EXPECT_TRUE(session.AsFoundPasses());  // within 0.2 % of 20 mA
}

TEST_F(CalibrationSessionSimulator, APassingInputMayBeLeftUnadjusted) {
    ASSERT_TRUE(Sim().SetInputSkew(1, kInput, {1.0, 1}));
    RecordSetup setup = Setup(0);
    setup.PointPercents = {0, 100};
    CalibrationSession session(*link, clock);
    ASSERT_TRUE(session.Begin(setup).Ok());
    for (const double value : {-10.0, 10.0}) {
        Apply(value);
        ASSERT_EQ(session.MeasurePoint(value).Result, StepResult::Done);
    }
    ASSERT_TRUE(session.CanSkipAdjustment());
    ASSERT_EQ(session.SkipAdjustment("vyhovuje").Result, StepResult::Done);
    EXPECT_EQ(session.Step(), RecordStep::Done);
    EXPECT_EQ(session.Record().AsLeft, session.Record().AsFound);
    EXPECT_FALSE(session.Record().Adjustment.Performed);
    EXPECT_EQ(session.Record().ConstantsAfter, session.Record().ConstantsBefore);
}

TEST_F(CalibrationSessionSimulator, ANoisyInputTimesOutAndThePointStays) {
    RecordSetup setup = Setup(0);
    // +/- 0.5 V of noise against a band of 4 mV: five readings in a row
    // within it about once in 10^9 tries.
    setup.Stability = {5, 0.02, 10, 300};
    CalibrationSession session(*link, clock);
    ASSERT_TRUE(session.Begin(setup).Ok());
    Apply(-10.0, 0.5);
    const StepOutcome outcome = session.MeasurePoint(-10.0);
    EXPECT_EQ(outcome.Result, StepResult::Unstable);
    EXPECT_NE(outcome.Text.find("Hodnota se neustálila do 0,3 s"), std::string::npos)
        << outcome.Text;
    EXPECT_EQ(session.Step(), RecordStep::AsFound);
    EXPECT_EQ(session.PointIndex(), 0u);
    EXPECT_TRUE(session.Record().AsFound.empty());
    // Quiet again, the same point is taken.
    Apply(-10.0);
    EXPECT_EQ(session.MeasurePoint(-10.0).Result, StepResult::Done);
    EXPECT_EQ(session.PointIndex(), 1u);
}

TEST_F(CalibrationSessionSimulator, ARangeOfTheOtherKindIsRefusedBeforeAnyWrite) {
    const std::uint64_t before = Sim().ExchangeCount();
    CalibrationSession session(*link, clock);
    const ServiceResult begun = session.Begin(Setup(13));  // AIN2 of a ZK-4411 is a voltage input
    EXPECT_EQ(begun.Error, ServiceError::WrongModel);
    EXPECT_EQ(begun.Text, "rozsah 20mA st nepatří ke vstupu AIN2 modulu ZK-4411");
    EXPECT_EQ(Sim().ExchangeCount(), before);
    EXPECT_EQ(session.Step(), RecordStep::Idle);
}

}  // namespace
