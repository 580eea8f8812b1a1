// The counters window against a fake module: the tick's exchanges, the
// request flags of the buttons, the preset texts, a failure at each step and
// the passes over pending events.
#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "LiveWindowFixture.h"
#include "protocol/CommandSet.h"
#include "ui/CountersWindowLogic.h"

namespace {

using zk::FrameData;
using zktest::FakeModuleLink;
using Exchanges = std::vector<FakeModuleLink::Call>;
using Window = zk::CountersWindowLogic;

// Expected record of a read: the command and the register only, with an empty payload.
FakeModuleLink::Call Read(std::uint8_t reg) { return {zk::cmdRead, reg, {}}; }
FakeModuleLink::Call Write(std::uint8_t reg, const FrameData& value) {
    return {zk::cmdWrite, reg, value};
}
// Expected write of a bit mask, which travels in D2, the second of the five data bytes;
// WriteBits(reg, 3) expects {0, 3, 0, 0, 0}, and in the run register bit 0 is CNT0 and bit 1 is
// CNT1.
FakeModuleLink::Call WriteBits(std::uint8_t reg, std::uint8_t d2) {
    return Write(reg, {0, d2, 0, 0, 0});
}

// Creates and shows the window before each test, so the host's timer is set up and running when a
// test starts.
class CountersWindow : public zktest::LiveWindowFixture<Window> {
protected:
    void SetUp() override {
        window.FormCreate();
        window.FormShow();
    }
    // Runs one timer tick and returns only the exchanges it made, counting from the log length
    // taken before the tick.
    Exchanges Tick() {
        const std::size_t mark = link.Exchanges.size();
        window.Timer1Timer();
        return ExchangesSince(mark);
    }
};

// The run state {0, 0x02, ...} gives CNT0's button "Start" and CNT1's "Stop". The all-0xFF CNT0
// shows as the unsigned 4294967295. The tick passes over pending events twice, and the timer is
// stopped during every exchange and running again afterwards.
TEST_F(CountersWindow, FirstTickReadsTheRunStateOnceThenBothCounters) {
    EXPECT_EQ(host.TimerInterval, 100u);
    EXPECT_TRUE(host.TimerRunning);
    link.Registers[zk::regCounterRun] = {0, 0x02, 0, 0, 0};  // CNT1 runs
    link.Registers[zk::regCounter0] = {0, 0xFF, 0xFF, 0xFF, 0xFF};
    link.Registers[zk::regCounter1] = zk::Unsigned32Data(12345);
    bool timerRanDuringAnExchange = false;
    // Called at each exchange; the OR keeps a single exchange made with the timer running visible
    // after the tick.
    link.OnExchange = [&](const FakeModuleLink::Call&) {
        timerRanDuringAnExchange |= host.TimerRunning;
    };

    EXPECT_EQ(Tick(),
              (Exchanges{Read(zk::regCounterRun), Read(zk::regCounter0), Read(zk::regCounter1)}));
    EXPECT_EQ(window.State().Button1Caption, "Start");
    EXPECT_EQ(window.State().Button2Caption, "Stop");
    EXPECT_EQ(window.State().Label3Caption, "4294967295");
    EXPECT_EQ(window.State().Label4Caption, "12345");
    EXPECT_EQ(host.TextsOf(0), std::vector<std::string>{" OK"});
    EXPECT_EQ(host.EventPasses, 2);
    EXPECT_FALSE(timerRanDuringAnExchange);
    EXPECT_TRUE(host.TimerRunning);

    // The run state is known now, so the second tick reads only the two counters.
    EXPECT_EQ(Tick(), (Exchanges{Read(zk::regCounter0), Read(zk::regCounter1)}));
}

// Each case clicks on a fresh window and checks the writes of the next tick. These come in a fixed
// order (run, clear, CNT0 preset, CNT1 preset) whatever the click order. The edits' initial text
// "0" gives the zero presets of the last case.
TEST_F(CountersWindow, ButtonsRecordRequestsThatTheNextTickCarriesOut) {
    using Click = void (Window::*)();
    struct Case {
        const char* Name;
        // Run register bits the fake module reports before any click.
        std::uint8_t ModuleRunBits;
        // True when the clicks come before any tick has read the run state.
        bool ClickBeforeRunStateKnown;
        std::vector<Click> Clicks;
        // The writes expected in the tick after the clicks; reads are filtered out before
        // comparing.
        Exchanges Writes;
        const char* Caption1;
        const char* Caption2;
    };
    const Case cases[] = {
        {"both clears in one write",
         0,
         false,
         {&Window::Button3Click, &Window::Button4Click},
         {WriteBits(zk::regCounterClear, 3)},
         "Start",
         "Start"},
        {"clear CNT1 twice",
         0,
         false,
         {&Window::Button4Click, &Window::Button4Click},
         {WriteBits(zk::regCounterClear, 2)},
         "Start",
         "Start"},
        {"start CNT0",
         0,
         false,
         {&Window::Button1Click},
         {WriteBits(zk::regCounterRun, 1)},
         "Stop",
         "Start"},
        {"stop CNT1 while CNT0 runs",
         3,
         false,
         {&Window::Button2Click},
         {WriteBits(zk::regCounterRun, 1)},
         "Stop",
         "Start"},
        {"double click",
         1,
         false,
         {&Window::Button1Click, &Window::Button1Click},
         {WriteBits(zk::regCounterRun, 1)},
         "Stop",
         "Start"},
        {"click before the run state is known",
         2,
         true,
         {&Window::Button1Click, &Window::Button2Click},
         {WriteBits(zk::regCounterRun, 2)},
         "Start",
         "Stop"},
        {"everything at once",
         0,
         false,
         {&Window::Button7Click, &Window::Button6Click, &Window::Button4Click,
          &Window::Button2Click, &Window::Button1Click},
         {WriteBits(zk::regCounterRun, 3), WriteBits(zk::regCounterClear, 2),
          Write(zk::regCounter0, zk::Unsigned32Data(0)),
          Write(zk::regCounter1, zk::Unsigned32Data(0))},
         "Stop",
         "Stop"},
    };
    // Each case gets its own module, host and window, so no request or run state carries over;
    // only the fixture's connected record is shared.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        FakeModuleLink module;
        module.Registers[zk::regCounterRun] = {0, c.ModuleRunBits, 0, 0, 0};
        zktest::TestHost testHost;
        Window w(testHost, &data);
        w.UseLink(module);
        w.FormCreate();
        w.FormShow();
        // Without this tick the clicks act before the run state is read, and the measured tick
        // also contains the run read.
        if (!c.ClickBeforeRunStateKnown) w.Timer1Timer();
        for (const Click click : c.Clicks) (w.*click)();
        const std::size_t mark = module.Exchanges.size();
        w.Timer1Timer();

        // Only writes are compared, since whether the measured tick reads the run register depends
        // on the case.
        Exchanges writes;
        for (std::size_t i = mark; i < module.Exchanges.size(); ++i)
            if (module.Exchanges[i].Command == zk::cmdWrite) writes.push_back(module.Exchanges[i]);
        EXPECT_EQ(writes, c.Writes);
        // Whatever was written, the tick still ends by reading CNT1.
        EXPECT_EQ(module.Exchanges.back(), Read(zk::regCounter1));
        EXPECT_EQ(w.State().Button1Caption, c.Caption1);
        EXPECT_EQ(w.State().Button2Caption, c.Caption2);

        const std::size_t before = module.Exchanges.size();
        w.Timer1Timer();  // every request was taken
        // Two exchanges mean only the counter reads: no write and no run read is left over.
        EXPECT_EQ(module.Exchanges.size(), before + 2);
    }
}

// Accepted: decimal with an optional sign and leading blanks within the signed 32-bit range,
// written as two's complement (-1 gives 0xFFFFFFFF), or up to eight hex digits after "$", "0x" or
// "0X". Refused: blank text, trailing blanks, fractions, exponents, a sign before hex, a bare
// prefix, and decimals past the signed range such as 4294967295, even though $FFFFFFFF passes.
TEST_F(CountersWindow, PresetTexts) {
    struct Case {
        const char* Text;
        std::optional<std::uint32_t> Written;  // empty: the text is refused
    };
    const Case cases[] = {
        {"0", 0},
        {"-1", 0xFFFFFFFF},
        {"+7", 7},
        {"  42", 42},
        {"\t42", 42},
        {"2147483647", 0x7FFFFFFF},
        {"-2147483648", 0x80000000},
        {"$FFFFFFFF", 0xFFFFFFFF},
        {"0x01020304", 0x01020304},
        {"0X1f", 0x1F},
        {"  $00000010", 0x10},
        {"", {}},
        {" ", {}},
        {"1.5", {}},
        {"1,5", {}},
        {"12a", {}},
        {"abc", {}},
        {"4294967295", {}},
        {"2147483648", {}},
        {"-2147483649", {}},
        {"42 ", {}},
        {"- 1", {}},
        {"$", {}},
        {"0x", {}},
        {"$123456789", {}},
        {"-$1", {}},
        {"$FG", {}},
        {"1e3", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text);
        // A tick first, so the first tick's run read never lands in the measured one and the
        // previous case's request is already done.
        window.Timer1Timer();
        // Only this case's statuses and pauses are checked.
        host.Statuses.clear();
        host.Sleeps.clear();
        window.Input().Edit1Text = c.Text;
        window.Button6Click();
        const Exchanges tick = Tick();
        // An accepted text becomes one write of CNT0 ahead of the two reads, with no pause.
        if (c.Written) {
            EXPECT_EQ(tick, (Exchanges{Write(zk::regCounter0, zk::Unsigned32Data(*c.Written)),
                                       Read(zk::regCounter0), Read(zk::regCounter1)}));
            EXPECT_EQ(host.TextsOf(0), std::vector<std::string>{" OK"});
            EXPECT_TRUE(host.Sleeps.empty());
        } else {
            // The message stays for the pause; the counters are read all the same.
            EXPECT_EQ(tick, (Exchanges{Read(zk::regCounter0), Read(zk::regCounter1)}));
            // A refused text shows the CNT0 preset message, then the tick's " OK", with a single
            // pause of 1000.
            EXPECT_EQ(host.TextsOf(0),
                      (std::vector<std::string>{" Chyba hodnoty přednastavení CNT0", " OK"}));
            EXPECT_EQ(host.Sleeps, std::vector<unsigned>{1000});
        }
    }
}

// Button7 takes Edit2 and writes regCounter1. Edit1 holds "x" but is never parsed, because Button6
// is not clicked. "-1" is written as all-0xFF bytes and shown as 4294967295.
TEST_F(CountersWindow, PresetOfCnt1UsesItsOwnFieldRegisterAndMessage) {
    window.Timer1Timer();
    window.Input().Edit1Text = "x";
    window.Input().Edit2Text = "-1";
    window.Button7Click();
    EXPECT_EQ(Tick(), (Exchanges{Write(zk::regCounter1, {0, 0xFF, 0xFF, 0xFF, 0xFF}),
                                 Read(zk::regCounter0), Read(zk::regCounter1)}));
    EXPECT_EQ(window.State().Label4Caption, "4294967295");

    host.Statuses.clear();
    window.Input().Edit2Text = "4294967295";
    // Both presets are refused in one tick: each shows its own message with its own pause of 1000,
    // CNT0's first.
    window.Button6Click();
    window.Button7Click();
    window.Timer1Timer();
    EXPECT_EQ(host.TextsOf(0),
              (std::vector<std::string>{" Chyba hodnoty přednastavení CNT0",
                                        " Chyba hodnoty přednastavení CNT1", " OK"}));
    EXPECT_EQ(host.Sleeps, (std::vector<unsigned>{1000, 1000}));
}

// After the first tick, the next one holds six exchanges: run write, clear write, CNT0 preset,
// CNT1 preset, CNT0 read and CNT1 read. Each case fails one of them with code 9 and checks what
// the tick after it does.
TEST_F(CountersWindow, AFailureEndsTheTickAndLeavesTheStepsNotReachedPending) {
    struct Case {
        std::size_t Failing;   // exchange of the tick with every request
        Exchanges NextTick;    // the tick after it
        const char* Caption1;  // after the next tick
        const char* Value0;    // CNT0's field after the next tick
    };
    const FakeModuleLink::Call readRun = Read(zk::regCounterRun);
    const FakeModuleLink::Call clear = WriteBits(zk::regCounterClear, 1);
    const FakeModuleLink::Call preset0 = Write(zk::regCounter0, zk::Unsigned32Data(5));
    const FakeModuleLink::Call preset1 = Write(zk::regCounter1, zk::Unsigned32Data(6));
    const FakeModuleLink::Call read0 = Read(zk::regCounter0);
    const FakeModuleLink::Call read1 = Read(zk::regCounter1);
    // A failed clear is not sent again, and after a failed read the next tick only reads. The
    // fake's run register stays 0 after the failed run write, hence "Start" in the first case.
    const Case cases[] = {
        // A failed start/stop write is not repeated; the run state is read
        // again so that the caption shows what the module does.
        {1, {readRun, clear, preset0, preset1, read0, read1}, "Start", "5"},
        {2, {preset0, preset1, read0, read1}, "Stop", "5"},
        {3, {preset1, read0, read1}, "Stop", "100"},  // the failed preset is dropped
        {4, {read0, read1}, "Stop", "5"},
        {5, {read0, read1}, "Stop", "5"},
        {6, {read0, read1}, "Stop", "5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Failing);
        FakeModuleLink module;
        module.Registers[zk::regCounter0] = zk::Unsigned32Data(100);
        module.Registers[zk::regCounter1] = zk::Unsigned32Data(200);
        zktest::TestHost testHost;
        Window w(testHost, &data);
        w.UseLink(module);
        w.FormCreate();
        w.FormShow();
        w.Timer1Timer();
        w.Button1Click();
        w.Button3Click();
        w.Input().Edit1Text = "5";
        w.Input().Edit2Text = "6";
        w.Button6Click();
        w.Button7Click();
        // The first tick made three exchanges (the run read and two counter reads), so the failing
        // exchange of this tick is number 3 + Failing in the fake's count.
        module.FailAt[3 + c.Failing] = 9;
        w.Timer1Timer();
        // The tick stops at the failing exchange: nothing after it is sent.
        EXPECT_EQ(module.Exchanges.size(), 3 + c.Failing);
        EXPECT_EQ(w.StatusText(), " chyba 9");
        // The labels keep the first tick's values even when the counter reads themselves
        // succeeded.
        EXPECT_EQ(w.State().Label3Caption, "100");
        EXPECT_EQ(w.State().Label4Caption, "200");
        EXPECT_TRUE(testHost.TimerRunning);
        if (c.Failing == 6) {
            EXPECT_EQ(w.Counter0Value(), 5u);  // read, kept, not shown
        }

        const std::size_t mark = module.Exchanges.size();
        w.Timer1Timer();
        EXPECT_EQ(Exchanges(module.Exchanges.begin() + static_cast<std::ptrdiff_t>(mark),
                            module.Exchanges.end()),
                  c.NextTick);
        EXPECT_EQ(w.State().Button1Caption, c.Caption1);
        EXPECT_EQ(w.StatusText(), " OK");
        EXPECT_EQ(w.State().Label3Caption, c.Value0);
    }
}

// Pending events are simulated inside the tick. A nested tick does nothing, and a Button3 click on
// pass 3 waits for the next tick, since the first tick made passes 1 and 2. The Button5 click on
// pass 4 closes the window only once the tick has ended.
TEST_F(CountersWindow, ClicksDuringTheTickWaitForTheNextOneAndACloseForItsEnd) {
    window.Timer1Timer();
    host.OnPendingEvents = [&] {
        window.Timer1Timer();  // does not nest
        if (host.EventPasses == 3) window.Button3Click();
        if (host.EventPasses == 4) window.Button5Click();
        EXPECT_EQ(host.CloseCount, 0);
    };
    EXPECT_EQ(Tick(), (Exchanges{Read(zk::regCounter0), Read(zk::regCounter1)}));
    // The close is carried out once, after the tick returns.
    EXPECT_EQ(host.CloseCount, 1);
    host.OnPendingEvents = nullptr;
    // The clear clicked during the previous tick is written now, as bit 0.
    EXPECT_EQ(Tick(), (Exchanges{WriteBits(zk::regCounterClear, 1), Read(zk::regCounter0),
                                 Read(zk::regCounter1)}));
}

// With the record not connected, two ticks make no exchange and show the no-connection text each
// time. They also keep the timer running and leave every caption and field at its initial value.
TEST_F(CountersWindow, WithoutAConnectionNothingChanges) {
    data.Connected = false;
    window.Timer1Timer();
    window.Timer1Timer();
    EXPECT_TRUE(link.Exchanges.empty());
    EXPECT_EQ(host.TextsOf(0), (std::vector<std::string>(2, zk::kNoConnectionText)));
    EXPECT_TRUE(host.TimerRunning);
    const zk::CountersWindowState& s = window.State();
    EXPECT_EQ(s.Label3Caption, "0");
    EXPECT_EQ(s.Label4Caption, "0");
    EXPECT_EQ(s.Edit1Text, "0");
    EXPECT_EQ(s.Edit2Text, "0");
    EXPECT_EQ(s.Button2Caption, "Start");
}

}  // namespace
