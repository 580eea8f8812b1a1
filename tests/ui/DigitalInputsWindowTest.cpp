// The digital-input window's poll and the status-register window's poll and
// clear against a fake module: bit order, texts, failures, the timer.
#include <gtest/gtest.h>

#include "LiveWindowFixture.h"
#include "protocol/CommandSet.h"
#include "ui/DigitalInputsWindowLogic.h"
#include "ui/StatusRegisterWindowLogic.h"

namespace {

using zk::FrameData;
using zktest::FakeModuleLink;
using Values = std::array<std::string, 32>;

// "1" for the listed channels, "0" for the others.
Values Ones(std::initializer_list<unsigned> channels) {
    Values values;
    values.fill("0");
    for (const unsigned n : channels) values[n] = "1";
    return values;
}

// A reply of the module and the 32 texts it must produce.
struct BitCase {
    FrameData Reply;
    Values Shown;
};

// D2 carries channels 0 to 7, D3 8 to 15, D4 16 to 23 and D5 24 to 31, lowest bit first. So 0x22
// in D2 gives channels 1 and 5, 0x81 in D3 gives 8 and 15, and 0x80 in D5 gives 31; the first byte
// plays no part.
const BitCase kBitCases[] = {
    {{0, 0x01, 0x00, 0x00, 0x80}, Ones({0, 31})},
    {{0, 0xFF, 0x00, 0xFF, 0x00}, Ones({0, 1, 2, 3, 4, 5, 6, 7, 16, 17, 18, 19, 20, 21, 22, 23})},
    {{0, 0x22, 0x00, 0x00, 0x00}, Ones({1, 5})},
    {{0, 0x00, 0x81, 0x00, 0x00}, Ones({8, 15})},
    {{0, 0x00, 0x00, 0x00, 0x00}, Ones({})},
};

// --- Digital inputs (TForm11) ----------------------------------------------------

class DigitalInputsWindow : public zktest::LiveWindowFixture<zk::DigitalInputsWindowLogic> {
protected:
    // Created and shown before each test, which leaves the timer running with interval 10.
    void SetUp() override {
        window.FormCreate();
        window.FormShow();
    }
};

// Each poll is one read of regDigitalIo, made with the timer stopped and without any pass over
// pending events, and it shows " OK". The timer runs again afterwards.
TEST_F(DigitalInputsWindow, EachPollReadsTheInputsOnceWithTheTimerStopped) {
    EXPECT_EQ(window.State().ChannelCaptions[0], "DIN0");
    EXPECT_EQ(window.State().ChannelCaptions[31], "DIN31");
    EXPECT_EQ(window.State().Values, Ones({}));
    EXPECT_TRUE(host.TimerRunning);
    EXPECT_EQ(host.TimerInterval, 10u);

    bool timerRanDuringTheExchange = false;
    link.OnExchange = [&](const FakeModuleLink::Call&) {
        timerRanDuringTheExchange |= host.TimerRunning;
    };
    for (const BitCase& c : kBitCases) {
        link.Registers[zk::regDigitalIo] = c.Reply;
        window.Timer1Timer();
        // The D2 byte is printed on failure to tell the cases apart.
        EXPECT_EQ(window.State().Values, c.Shown) << int{c.Reply.D2};
    }
    EXPECT_EQ(link.Exchanges.size(), std::size(kBitCases));
    for (const auto& e : link.Exchanges)
        EXPECT_EQ(e, (FakeModuleLink::Call{zk::cmdRead, zk::regDigitalIo, {}}));
    EXPECT_EQ(host.TextsOf(0), std::vector<std::string>(std::size(kBitCases), " OK"));
    EXPECT_EQ(host.EventPasses, 0);
    EXPECT_FALSE(timerRanDuringTheExchange);
    EXPECT_TRUE(host.TimerRunning);
}

// FailAt[2] = 4 fails the second exchange with code 4. The shown bits stay those of the first
// poll, the status reads " chyba 4", and the third poll shows the new reply.
TEST_F(DigitalInputsWindow, AFailedPollKeepsTheLastGoodValuesAndTheNextOneRecovers) {
    link.Registers[zk::regDigitalIo] = {0, 0x01, 0, 0, 0x80};
    window.Timer1Timer();
    link.FailAt[2] = 4;
    link.Registers[zk::regDigitalIo] = {0, 0x02, 0, 0, 0};
    window.Timer1Timer();
    EXPECT_EQ(window.State().Values, Ones({0, 31}));
    EXPECT_EQ(window.StatusText(), " chyba 4");
    EXPECT_TRUE(host.TimerRunning);
    window.Timer1Timer();
    EXPECT_EQ(window.State().Values, Ones({1}));
    EXPECT_EQ(window.StatusText(), " OK");
}

// Two ticks without a connection make no exchange, show the no-connection text each time and leave
// the initial "0" values unchanged.
TEST_F(DigitalInputsWindow, WithoutAConnectionTheValuesStayAndTheMessageComesEveryTick) {
    data.Connected = false;
    window.Timer1Timer();
    window.Timer1Timer();
    EXPECT_EQ(host.TextsOf(0), (std::vector<std::string>(2, zk::kNoConnectionText)));
    EXPECT_TRUE(link.Exchanges.empty());
    EXPECT_EQ(window.State().Values, Ones({}));
    EXPECT_TRUE(host.TimerRunning);
}

// With a null record, the window shows and ticks without writing any status.
TEST(DigitalInputsWindowWithoutRecord, DoesNothing) {
    zktest::TestHost host;
    zk::DigitalInputsWindowLogic window(host, nullptr);
    window.FormShow();
    window.Timer1Timer();
    EXPECT_TRUE(host.Statuses.empty());
}

// --- Status register (TForm15) ---------------------------------------------------

class StatusRegisterWindow : public zktest::LiveWindowFixture<zk::StatusRegisterWindowLogic> {
protected:
    void SetUp() override {
        window.FormCreate();
        window.FormShow();
    }
};

// Only five of the 32 bits carry a name; all others share the "---" caption.
TEST_F(StatusRegisterWindow, BitsCarryTheirLabels) {
    Values labels;
    labels.fill("---");
    labels[1] = "FN";
    labels[2] = "PRF";
    labels[4] = "PWR";
    labels[5] = "RST";
    labels[6] = "ERR24";
    EXPECT_EQ(window.State().BitCaptions, labels);
    EXPECT_EQ(window.State().Button2Caption, "Vynulovat");
}

// Unlike the digital inputs, the status poll keeps the timer running during its exchange. A tick
// delivered inside the exchange must start no second one, so the exchange count equals the number
// of cases.
TEST_F(StatusRegisterWindow, PollsWithTheTimerRunningAndNeverNest) {
    bool timerStoppedDuringTheExchange = false;
    link.OnExchange = [&](const FakeModuleLink::Call&) {
        timerStoppedDuringTheExchange |= !host.TimerRunning;
        window.Timer1Timer();  // a tick delivered meanwhile
    };
    for (const BitCase& c : kBitCases) {
        // BitMap32Of turns the reply bytes into the register's 32-bit value, so the same table
        // checks the status bits.
        link.StatusRegister = zk::BitMap32Of(c.Reply);
        window.Timer1Timer();
        EXPECT_EQ(window.State().Values, c.Shown) << int{c.Reply.D2};
    }
    EXPECT_EQ(link.Exchanges.size(), std::size(kBitCases));
    for (const auto& e : link.Exchanges)
        EXPECT_EQ(e, (FakeModuleLink::Call{zk::cmdReadStatus, 0, {}}));
    EXPECT_EQ(host.TextsOf(0), std::vector<std::string>(std::size(kBitCases), " OK"));
    EXPECT_FALSE(timerStoppedDuringTheExchange);
    EXPECT_EQ(host.TimerInterval, 10u);
}

// PWR and RST show as bits 4 and 5. The clear is one cmdClearStatus exchange that leaves the
// status text and the shown bits as they were; only the next poll shows them cleared.
TEST_F(StatusRegisterWindow, ClearSendsTheCommandAndTheNextPollShowsTheClearedBits) {
    link.StatusRegister = zk::statusPwr | zk::statusRst;
    window.Timer1Timer();
    EXPECT_EQ(window.State().Values, Ones({4, 5}));

    window.Button2Click();
    EXPECT_EQ(link.Exchanges.back(), (FakeModuleLink::Call{zk::cmdClearStatus, 0, {}}));
    EXPECT_EQ(host.TextsOf(0), std::vector<std::string>{" OK"});  // nothing shown on success
    EXPECT_EQ(window.State().Values, Ones({4, 5}));

    window.Timer1Timer();
    EXPECT_EQ(window.State().Values, Ones({}));
}

TEST_F(StatusRegisterWindow, FailuresShowTheTextAndTheNextPollReplacesIt) {
    link.StatusRegister = zk::statusFn;
    window.Timer1Timer();
    // The second exchange (the poll) fails with 5 and the third (the clear) with 6. Each failure
    // replaces the status text, and the next good poll puts " OK" back.
    link.FailAt = {{2, 5}, {3, 6}};
    link.StatusRegister = 0;
    window.Timer1Timer();  // failed poll: the bits stay
    EXPECT_EQ(window.State().Values, Ones({1}));
    EXPECT_EQ(window.StatusText(), " chyba 5");
    window.Button2Click();  // failed clear
    EXPECT_EQ(window.StatusText(), " chyba 6");
    window.Timer1Timer();
    EXPECT_EQ(window.StatusText(), " OK");
    EXPECT_EQ(window.State().Values, Ones({}));
}

// A driver handle of 0 counts as no connection, just as Connected = false does: both the poll and
// the clear show the message and exchange nothing.
TEST_F(StatusRegisterWindow, WithoutAConnectionNeitherPollNorClearExchanges) {
    data.DriverHandle = 0;
    window.Timer1Timer();
    window.Button2Click();
    EXPECT_EQ(host.TextsOf(0), (std::vector<std::string>(2, zk::kNoConnectionText)));
    EXPECT_TRUE(link.Exchanges.empty());
    EXPECT_EQ(window.State().Values, Ones({}));
}

}  // namespace
