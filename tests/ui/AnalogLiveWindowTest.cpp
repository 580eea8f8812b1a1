// The analog live-values window's tick against a fake module: the exchanges
// of a tick, the units from the range cells, the texts of the fields and the
// status, what a failure at each step leaves, and what happens during the
// tick's passes over pending events.
#include <gtest/gtest.h>

#include "LiveWindowFixture.h"
#include "protocol/CommandSet.h"
#include "ui/AnalogLiveWindowLogic.h"

namespace {

using zk::FrameData;
using zktest::FakeModuleLink;
using Texts = std::array<std::string, zk::kAnalogInputCount>;

// Builds the expected array for a tick in which every input shows the same text. The tests compare
// whole arrays, so one wrong field fails the whole check.
Texts Filled(const std::string& text) {
    Texts texts;
    texts.fill(text);
    return texts;
}

// Each test starts with the window created and shown but not yet ticked. The first Timer1Timer
// call is therefore the tick that still has to read the units.
class AnalogLiveWindow : public zktest::LiveWindowFixture<zk::AnalogLiveWindowLogic> {
protected:
    void SetUp() override {
        window.FormCreate();
        window.FormShow();
    }
    // Every live value and every combined value the same.
    void SetAllValues(double live, double combined) {
        // Register numbers are bytes, so each sum is cast back to std::uint8_t. Three decimals
        // make 1 show as "1,000 V" and 0.01 on a current range show as "10 mA".
        for (std::uint8_t n = 0; n < zk::kAnalogInputCount; ++n) {
            link.Registers[static_cast<std::uint8_t>(zk::regAinValue + n)] =
                zk::ScaledValueData(live, 3);
            link.Registers[static_cast<std::uint8_t>(zk::regAinPairValue + n)] =
                zk::ScaledValueData(combined, 3);
        }
    }
};

TEST_F(AnalogLiveWindow, FirstTickReadsTheUnitsThenTheValuesLaterTicksOnlyTheValues) {
    // The flag records whether the host timer was running during any exchange. A tick must stop
    // the timer for its whole length and restart it only at the end, as the checks below show.
    bool timerRanDuringAnExchange = false;
    link.OnExchange = [&](const FakeModuleLink::Call&) {
        timerRanDuringAnExchange |= host.TimerRunning;
    };
    window.Timer1Timer();

    // The expected first tick has 36 exchanges. First come 12 configuration reads, one per input's
    // range cell. Then come live-value reads of registers 0 to 11, and then reads of registers 17
    // to 28.
    std::vector<FakeModuleLink::Call> expected;
    for (std::uint8_t n = 0; n < 12; ++n)
        expected.push_back({zk::cmdReadConfig, 0, {0, n, n, 0, 0}});
    for (std::uint8_t n = 0; n < 12; ++n) expected.push_back({zk::cmdRead, n, {}});
    for (std::uint8_t n = 17; n < 29; ++n) expected.push_back({zk::cmdRead, n, {}});
    EXPECT_EQ(link.Exchanges, expected);
    // There is one pass over pending events per exchange: 36 exchanges give 36 passes.
    EXPECT_EQ(host.EventPasses, 36);
    EXPECT_TRUE(window.UnitsKnown());
    // A good tick leaves one status, " OK" on panel 0.
    EXPECT_EQ(host.Statuses, (std::vector<zktest::TestHost::Status>{{0, " OK"}}));
    EXPECT_EQ(window.StatusText(), " OK");
    EXPECT_FALSE(timerRanDuringAnExchange);
    EXPECT_TRUE(host.TimerRunning);
    EXPECT_EQ(host.TimerInterval, 100u);

    window.Timer1Timer();
    // Once the units are known, a tick skips the 12 range reads. That leaves 24 value reads and 24
    // more event passes.
    EXPECT_EQ(ExchangesSince(36), std::vector(expected.begin() + 12, expected.end()));
    EXPECT_EQ(host.EventPasses, 36 + 24);
    EXPECT_TRUE(host.TimerRunning);
}

TEST_F(AnalogLiveWindow, FieldsShowEachValueWithTheUnitOfItsRange) {
    struct Input {
        std::uint8_t Range;
        FrameData Reply;
        const char* Text;
    };
    const Input inputs[zk::kAnalogInputCount] = {
        {0, zk::ScaledValueData(9.987, 4), "9,9870 V"},
        {1, {0, 0x39, 0x30, 0x80, 0x83}, "-12,345 V"},  // sign bit; D5 bit 7 is no decimal
        {6, zk::ScaledValueData(0.019994, 6), "19,994 mA"},
        {2, zk::ScaledValueData(1.234567, 6), "1,234600 V"},
        {3, zk::ScaledValueData(5, 0), "5 V"},
        {13, zk::ScaledValueData(0.004, 3), "4 mA"},
        {6, zk::ScaledValueData(-0.0125, 6), "-12,500 mA"},
        {12, zk::ScaledValueData(0.25, 3), "0,250 V"},
        {14, zk::ScaledValueData(0.25, 3), "0,250 V"},  // no range: "V"
        {255, zk::ScaledValueData(0.25, 3), "0,250 V"},
        {5, zk::ScaledValueData(0, 4), "0,0000 V"},
        {13, zk::ScaledValueData(0.02, 6), "20,000 mA"},
    };
    // Each input gets its range cell and its live reply. Every combined value is 0.5 with three
    // decimals, so only the unit tells the pair fields apart.
    for (std::uint8_t n = 0; n < zk::kAnalogInputCount; ++n) {
        link.Cells[n] = inputs[n].Range;
        link.Registers[n] = inputs[n].Reply;
        link.Registers[static_cast<std::uint8_t>(zk::regAinPairValue + n)] =
            zk::ScaledValueData(0.5, 3);
    }
    window.Timer1Timer();

    for (unsigned n = 0; n < zk::kAnalogInputCount; ++n)
        EXPECT_EQ(window.State().InputValues[n], inputs[n].Text) << n;
    // A combined value has the unit of the pair's first input: "2-0" that of
    // AIN2, "5-3" that of AIN5.
    const Texts pairs = {"0,500 V", "0,500 V", "500 mA",  "0,500 V", "0,500 V", "500 mA",
                         "500 mA",  "0,500 V", "0,500 V", "0,500 V", "0,500 V", "500 mA"};
    // On a current range the value is shown in mA with three fewer decimals. For example, 0.5 with
    // three places becomes "500 mA". The same value on a voltage range stays "0,500 V".
    EXPECT_EQ(window.State().PairValues, pairs);
    // Pairs go round within each group of three inputs. So 0 pairs with 1, 1 with 2, and 2 wraps
    // back to 0.
    EXPECT_EQ(window.State().PairCaptions, (Texts{"0-1", "1-2", "2-0", "3-4", "4-5", "5-3", "6-7",
                                                  "7-8", "8-6", "9-10", "10-11", "11-9"}));
    EXPECT_EQ(window.State().InputCaptions[11], "AIN11");

    // The separator is taken from the host on each tick. Changing it takes effect on the next tick
    // without reading the units again.
    host.Separator = ".";
    window.Timer1Timer();
    EXPECT_EQ(window.State().InputValues[0], "9.9870 V");
}

TEST_F(AnalogLiveWindow, AFailedValueReadKeepsTheFieldsOfTheStepsNotFinished) {
    struct Case {
        std::size_t FailingExchange;  // within the second tick
        const char* Inputs;           // the live-value fields afterwards
        const char* Pairs;
    };
    const Case cases[] = {
        {1, "1,000 V", "2,000 V"},   // first live value: nothing of this tick shown
        {12, "1,000 V", "2,000 V"},  // last live value
        {13, "3,000 V", "2,000 V"},  // first combined value: the live values are shown
        {24, "3,000 V", "2,000 V"},  // last combined value
    };
    // Each case uses a fresh host and window, so its first tick reads the units again. That keeps
    // the exchange count at 36 before the failing tick.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.FailingExchange);
        link.Exchanges.clear();
        link.FailAt.clear();
        zktest::TestHost freshHost;
        zk::AnalogLiveWindowLogic w(freshHost, &data);
        w.UseLink(link);
        w.FormCreate();
        w.FormShow();
        SetAllValues(1, 2);
        w.Timer1Timer();
        SetAllValues(3, 4);
        // FailAt counts exchanges from 1 across both ticks. The first tick takes exchanges 1 to
        // 36, so 36 + 1 is the second tick's first read. The 7 is the error the window then
        // reports.
        link.FailAt[36 + c.FailingExchange] = 7;
        w.Timer1Timer();

        // The tick stops at the failing exchange and makes no further reads.
        EXPECT_EQ(link.Exchanges.size(), 36 + c.FailingExchange);
        // Live values are shown only after all 12 are read, and combined values only after all 24.
        // A failure at exchange 13 therefore shows the new live values but keeps the old combined
        // ones.
        EXPECT_EQ(w.State().InputValues, Filled(c.Inputs));
        EXPECT_EQ(w.State().PairValues, Filled(c.Pairs));
        EXPECT_EQ(w.StatusText(), " chyba 7");
        EXPECT_TRUE(freshHost.TimerRunning);

        w.Timer1Timer();  // the next tick recovers
        EXPECT_EQ(w.State().InputValues, Filled("3,000 V"));
        EXPECT_EQ(w.State().PairValues, Filled("4,000 V"));
        EXPECT_EQ(w.StatusText(), " OK");
    }
}

TEST_F(AnalogLiveWindow, AFailedRangeReadLeavesTheFieldsEmptyAndTheUnitsAreReadAgain) {
    // Every input gets range 6, a mA range. This makes the recovered tick's texts differ from the
    // fields' empty start.
    for (std::uint8_t n = 0; n < zk::kAnalogInputCount; ++n) link.Cells[n] = 6;
    SetAllValues(0.01, 0.002);
    for (const std::size_t failing : {1u, 12u}) {
        SCOPED_TRACE(failing);
        link.Exchanges.clear();
        // Exchanges 1 and 12 are the first and the last range read of the first tick.
        link.FailAt = {{failing, 3}};
        zk::AnalogLiveWindowLogic w(host, &data);
        w.UseLink(link);
        w.FormCreate();
        w.FormShow();
        w.Timer1Timer();
        EXPECT_EQ(link.Exchanges.size(), failing);
        EXPECT_FALSE(w.UnitsKnown());
        // A failed range read shows no values at all. The units stay unknown.
        EXPECT_EQ(w.State().InputValues, Texts{});
        EXPECT_EQ(w.State().PairValues, Texts{});
        EXPECT_EQ(w.StatusText(), " chyba 3");
        EXPECT_TRUE(host.TimerRunning);

        link.FailAt.clear();
        w.Timer1Timer();
        // Because the units are still unknown, the tick after the failure starts over with all 36
        // exchanges.
        EXPECT_EQ(link.Exchanges.size(), failing + 36);
        EXPECT_EQ(w.State().InputValues, Filled("10 mA"));
        EXPECT_EQ(w.State().PairValues, Filled("2 mA"));
    }
}

TEST_F(AnalogLiveWindow, WithoutAConnectionEveryTickShowsTheMessageAndTheTimerRunsOn) {
    // The connection is unusable in two ways: not connected at all, or connected with a zero
    // driver handle. Both must give the same message.
    for (const auto& [connected, handle] : {std::pair{false, 1u}, std::pair{true, 0u}}) {
        data.Connected = connected;
        data.DriverHandle = handle;
        host.Statuses.clear();
        window.Timer1Timer();
        window.Timer1Timer();
        // Two ticks give two statuses, each the no-connection text on panel 0.
        EXPECT_EQ(host.TextsOf(0), (std::vector<std::string>(2, zk::kNoConnectionText)));
        EXPECT_TRUE(host.TimerRunning);
    }
    EXPECT_TRUE(link.Exchanges.empty());
    EXPECT_EQ(window.State().InputValues, Texts{});
}

// With no record pointer, the window neither exchanges with the module nor sets a status.
TEST(AnalogLiveWindowWithoutRecord, DoesNothing) {
    zktest::TestHost host;
    zktest::FakeModuleLink link;
    zk::AnalogLiveWindowLogic window(host, nullptr);
    window.UseLink(link);
    window.FormCreate();
    window.FormShow();
    window.Timer1Timer();
    EXPECT_TRUE(host.Statuses.empty());
    EXPECT_TRUE(link.Exchanges.empty());
}

TEST_F(AnalogLiveWindow, DuringATickClicksAreTakenAndACloseWaitsForItsEnd) {
    std::size_t exchangesAtClose = 0;
    host.OnClose = [&] { exchangesAtClose = link.Exchanges.size(); };
    // This runs on every pass over pending events. At pass 5 the tick is still mid-way through its
    // exchanges.
    host.OnPendingEvents = [&] {
        if (host.EventPasses != 5) return;
        // A re-entrant tick is ignored. The total stays at 36 exchanges, not 72.
        window.Timer1Timer();   // a tick delivered meanwhile does not nest
        window.Button1Click();  // "Cancel"
        // The close is held back while the tick runs and happens once the tick ends, after all 36
        // exchanges.
        EXPECT_EQ(host.CloseCount, 0);
    };
    window.Timer1Timer();
    EXPECT_EQ(link.Exchanges.size(), 36u);
    EXPECT_EQ(host.CloseCount, 1);
    EXPECT_EQ(exchangesAtClose, 36u);
    EXPECT_EQ(window.StatusText(), " OK");
}

}  // namespace
