// The calibration window's logic against a fake module: the range switch,
// the zero and span points, the store, every failure path and every text.
#include <gtest/gtest.h>

#include <memory>

#include "FakeModuleLink.h"
#include "TestHost.h"
#include "protocol/CommandSet.h"
#include "ui/CalibrationWindowLogic.h"

namespace {

using Window = zk::CalibrationWindowLogic;
using Cal = zk::CalibrationState;
using Lines = std::vector<std::string>;
using Recorded = struct zktest::FakeModuleLink::Exchange;

// Each constant is a whole line the window must produce, and the tests compare them character for
// character, so a change to any of the window's texts has to be made here as well.
const std::string kChoose = "Vyber kalibrovaný vstup a rozsah, stiskni tlačítko Kalibrace.";
const std::string kSeparator = "_____________________________________________________ ";
const std::string kShort = "Zkratuj vstup a stiskni tlačítko Potvrzení.";
const std::string kApplyVoltage =
    "Připoj na vstup napětí 80-100% rozsahu, zadej hodnotu napětí a stiskni tlačítko Potvrzení.";
const std::string kApplyCurrent =
    "Připoj na vstup proud 80-100% rozsahu, zadej hodnotu proudu a stiskni tlačítko Potvrzení.";
const std::string kBadVoltage =
    "Hodnota napětí musí být v 80-100% rozsahu. Pozor na desetinnou čárku resp. tečku (nastaveno "
    "v systému).";
const std::string kBadCurrent =
    "Hodnota proudu musí být v rozsahu 18-20mA. Pozor na desetinnou čárku resp. tečku (nastaveno "
    "v systému).";
const std::string kCurrentOutside = "Hodnota proudu musí být v rozsahu 18-20mA.";
const std::string kMeasurementError =
    "Chyba naměřených hodnot. Zkontroluj připojení vstupu a proveď znovu kalibraci.";
const std::string kConfigWriteError = "Chyba zápisu do konfigurační paměti modulu.";
// Both begin with a space, as does every status text checked below, such as " chyba 5". The
// leading space is part of the expected text.
const std::string kNoConnection = " Připojení k modulu není inicializováno.";
const std::string kStoring = " Probíhá zápis kalibračních konstant.";

// These are the lines appended when a calibration ends: kAbandoned after a failure or "Zrušit",
// kCalibrated after a stored block. Both end with kChoose, which puts the log back at its idle
// prompt.
const Lines kAbandoned{"", "Kalibrace vstupu zrušena !", "", kSeparator, "", kChoose};
const Lines kCalibrated{"", "Vstup zkalibrován.", "", kSeparator, "", kChoose};

// Takes the first list by value and appends the second to it, so callers can pass braced
// temporaries such as Join({kApplyVoltage}, kCalibrated).
Lines Join(Lines first, const Lines& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

// The last `n` of `all`; all of them when there are fewer, so that a short
// list fails the comparison rather than the test program.
template <typename T>
std::vector<T> Last(const std::vector<T>& all, std::size_t n) {
    // std::min keeps the start iterator inside the vector, so an n larger than the size yields the
    // whole vector.
    return std::vector<T>(all.end() - static_cast<std::ptrdiff_t>(std::min(n, all.size())),
                          all.end());
}

// A window over a connected record, talking to a fake module.
struct Bench {
    // The handlers proceed only with Connected set and a nonzero DriverHandle. The no-connection
    // test clears each of the two in turn.
    zk::TData Data;
    zktest::TestHost Host;
    zktest::FakeModuleLink Link;
    std::unique_ptr<zk::CalibrationWindowLogic> Window;

    Bench() {
        Data.Connected = true;
        Data.DriverHandle = 7;
        // The window is built only after Data is marked connected, and Link is attached before any
        // handler runs. From then on every exchange is recorded in Link.Exchanges.
        Window = std::make_unique<zk::CalibrationWindowLogic>(Host, &Data);
        Window->UseLink(Link);
    }

    const zk::CalibrationWindowState& State() const { return Window->State(); }
    // The uncalibrated reading the module gives for `input`, in counts.
    void Uncalibrated(unsigned input, double counts) {
        // Uncalibrated readings sit at regAinUncalibratedValue plus the input number. The fake
        // returns whatever was planted here to the window's next read of that register.
        Link.Registers[static_cast<std::uint8_t>(zk::regAinUncalibratedValue + input)] =
            zk::ScaledValueData(counts, 1);
    }
    void Start(int input, int range) {
        // The click reads both indices, so they have to be set before Button1Click.
        Window->Input().ComboBox2Index = input;
        Window->Input().ComboBox1Index = range;
        Window->Button1Click();
    }
    // "Kalibrace", then "Potvrzení" with the input shorted.
    void ReachSpan(int input, int range, double zero) {
        Start(input, range);
        // The zero reading must be planted before the second click, because that click takes the
        // zero reading.
        Uncalibrated(static_cast<unsigned>(input), zero);
        Window->Button2Click();
    }
    // The reading is planted at `input`'s register. It must be the input being calibrated, or the
    // window reads an unplanted register.
    void ConfirmSpan(const std::string& entered, unsigned input, double span) {
        Window->Input().Edit2Text = entered;
        Uncalibrated(input, span);
        Window->Button2Click();
    }
    // Log lines appended since `count` lines.
    Lines LinesSince(std::size_t count) const {
        const Lines& all = State().Memo1Lines;
        // When the log is shorter than count, the result is one explanatory line instead of an
        // out-of-range iterator, so the comparison fails with a readable message.
        if (count > all.size())
            return {"(the log has only " + std::to_string(all.size()) + " lines)"};
        return Lines(all.begin() + static_cast<std::ptrdiff_t>(count), all.end());
    }
    // The exchanges made since `count` exchanges.
    std::vector<Recorded> ExchangesSince(std::size_t count) const {
        const auto& all = Link.Exchanges;
        // count is clamped the same way as in Last, so a count past the end gives an empty list.
        return std::vector<Recorded>(
            all.begin() + static_cast<std::ptrdiff_t>(std::min(count, all.size())), all.end());
    }
    std::uint8_t Cell(std::uint16_t address) { return Link.Cells[address]; }
};

TEST(CalibrationWindow, CreatedIdleWithItsControls) {
    Bench b;
    const auto& s = b.State();
    EXPECT_EQ(s.Caption, "Kalibrace vstupů");
    EXPECT_EQ(s.Label1Caption, "Kalibrovaný vstup");
    EXPECT_EQ(s.Label5Caption, "Kalibrovaný rozsah");
    EXPECT_EQ(s.Label2Caption, "Zadaná hodnota [V, mA]");
    EXPECT_EQ(s.Label4Caption, "Okamžitá hodnota");
    EXPECT_EQ(s.Label3Caption, "Pokyn");
    EXPECT_EQ((Lines{s.Button1Caption, s.Button2Caption, s.Button4Caption, s.Button3Caption}),
              (Lines{"Kalibrace", "Potvrzení", "Zrušit", "Cancel"}));
    // There are 12 inputs and 14 ranges. Range indices 6 and 13 are the two current ranges used by
    // the later tests.
    ASSERT_EQ(s.ComboBox2Items.size(), 12u);
    EXPECT_EQ(s.ComboBox2Items.front(), "AIN0");
    EXPECT_EQ(s.ComboBox2Items.back(), "AIN11");
    EXPECT_EQ(s.ComboBox1Items,
              (Lines{"+/- 10V ss", "+/- 5V ss", "+/- 2V ss", "+/- 1V ss", "+/- 500mV ss",
                     "+/- 200mV ss", "+/- 25mA ss", "10V st", "5V st", "2V st", "1V st", "500mV st",
                     "200mV st", "20mA st"}));
    EXPECT_EQ(s.ComboBox2Index, 0);
    EXPECT_EQ(s.ComboBox1Index, 0);
    // The default entered value uses a comma, the separator these tests expect from TestHost
    // unless a test sets Host.Separator.
    EXPECT_EQ(s.Edit2Text, "0,0");
    EXPECT_EQ(s.Edit3Text, "");
    EXPECT_EQ(s.Memo1Lines, Lines{kChoose});
    EXPECT_EQ(b.Window->CalState(), Cal::Idle);
    EXPECT_TRUE(b.Host.TimerRunning);
    EXPECT_EQ(b.Host.TimerInterval, 500u);
    EXPECT_TRUE(b.Link.Exchanges.empty());
}

// With a null record the four handlers return without a status text or an exchange. Only
// Button3Click still closes the window.
TEST(CalibrationWindow, WithoutARecordTheHandlersDoNothing) {
    zktest::TestHost host;
    zktest::FakeModuleLink link;
    Window window(host, nullptr);
    window.UseLink(link);
    window.Button1Click();
    window.Button2Click();
    window.Button4Click();
    window.Timer1Timer();
    EXPECT_TRUE(host.Statuses.empty());
    EXPECT_TRUE(link.Exchanges.empty());
    window.Button3Click();
    EXPECT_EQ(host.CloseCount, 1);
}

TEST(CalibrationWindow, WithoutAConnectionEveryHandlerSaysSo) {
    // Pointers to member functions let a single loop drive all four handlers through the same
    // checks.
    const std::pair<const char*, void (Window::*)()> handlers[] = {
        {"Kalibrace", &Window::Button1Click},
        {"Potvrzení", &Window::Button2Click},
        {"Zrušit", &Window::Button4Click},
        {"timer", &Window::Timer1Timer},
    };
    // These are the two ways of lacking a connection: Connected false with a handle, or Connected
    // true with DriverHandle 0.
    for (const bool connected : {false, true}) {
        for (const auto& [name, handler] : handlers) {
            SCOPED_TRACE(name);
            Bench b;
            b.Data.Connected = connected;
            b.Data.DriverHandle = connected ? 0 : 7;
            ((*b.Window).*handler)();
            EXPECT_EQ(b.Host.TextsOf(0), Lines{kNoConnection});
            EXPECT_EQ(b.Window->StatusText(), kNoConnection);
            EXPECT_TRUE(b.Link.Exchanges.empty());
            EXPECT_EQ(b.State().Memo1Lines, Lines{kChoose});
        }
    }
}

TEST(CalibrationWindow, KalibraceSwitchesTheRangeAndAsksForAShortedInput) {
    Bench b;
    b.Start(3, 1);
    // "Kalibrace" writes range 1 to cell 3, the range cell of input 3, and then reads that cell
    // back. The write's data holds the address's low byte twice and then the value twice, as the
    // store's exchange shows again later.
    EXPECT_EQ(b.Link.Exchanges, (std::vector<Recorded>{{zk::cmdWriteConfig, 0, {0, 3, 3, 1, 1}},
                                                       {zk::cmdReadConfig, 0, {0, 3, 3, 0, 0}}}));
    EXPECT_EQ(b.Cell(3), 1);
    EXPECT_EQ(
        b.State().Memo1Lines,
        (Lines{kChoose, "", kSeparator + "Kalibrace vstupu AIN3" + " (+/- 5V ss) ", "", kShort}));
    EXPECT_EQ(b.Window->CalState(), Cal::VoltageZero);
    EXPECT_EQ(b.Window->CalInput(), 3);
    EXPECT_EQ(b.Window->CalRange(), 1);
    // A step that succeeds leaves a status text of one space.
    EXPECT_EQ(b.Host.TextsOf(0), Lines{" "});
}

// Every range: its label in the header, the voltage or the current states
// and instruction.
TEST(CalibrationWindow, EveryRangeHasItsLabelAndItsKindOfSteps) {
    const char* labels[] = {
        " (+/- 10V ss) ",   " (+/- 5V ss) ",   " (+/- 2V ss) ", " (+/- 1V ss) ", " (+/- 500mV ss) ",
        " (+/- 200mV ss) ", " (+/- 25mA ss) ", " (10V st) ",    " (5V st) ",     " (2V st) ",
        " (1V st) ",        " (500mV st) ",    " (200mV st) ",  " (20mA st) "};
    for (int range = 0; range < 14; ++range) {
        SCOPED_TRACE(range);
        // Only ranges 6 and 13 take the current states and instruction; every other index takes
        // the voltage ones.
        const bool current = range == 6 || range == 13;
        Bench b;
        b.ReachSpan(11, range, 0.0);
        // LinesSince(1) skips the initial kChoose line.
        EXPECT_EQ(b.LinesSince(1), (Lines{"", kSeparator + "Kalibrace vstupu AIN11" + labels[range],
                                          "", kShort, current ? kApplyCurrent : kApplyVoltage}));
        EXPECT_EQ(b.Window->CalState(), current ? Cal::CurrentSpan : Cal::VoltageSpan);
    }
}

TEST(CalibrationWindow, ARangeSwitchThatFailsLeavesTheWindowIdleWithAStatusOnly) {
    struct Case {
        const char* Name;
        std::size_t FailAt;  // exchange failing with status 5, 0 for none
        int ReadBack;        // the range cell read back, -1: as written
        std::string Status;
    };
    const Case cases[] = {
        {"write fails", 1, -1, " chyba 5"},
        {"read-back fails", 2, -1, " chyba 5"},
        {"read-back differs", 0, 4, " " + kConfigWriteError},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Bench b;
        // FailAt is keyed by the 1-based exchange number: 1 is the range write and 2 is its
        // read-back.
        if (c.FailAt != 0) b.Link.FailAt[c.FailAt] = 5;
        // ReadOverride is keyed by cell address. Cell 2 is input 2's range cell, so the read-back
        // returns 4 instead of the 8 written.
        if (c.ReadBack >= 0) b.Link.ReadOverride[2] = static_cast<std::uint8_t>(c.ReadBack);
        b.Start(2, 8);
        // A failed exchange reports " chyba " followed by its status number. A differing read-back
        // reports kConfigWriteError. Neither adds a line to the log.
        EXPECT_EQ(b.Host.TextsOf(0), Lines{c.Status});
        EXPECT_EQ(b.State().Memo1Lines, Lines{kChoose});
        EXPECT_EQ(b.Window->CalState(), Cal::Idle);
        // A failing write stops before its read-back, so there are never more than the two range
        // exchanges.
        EXPECT_LE(b.Link.Exchanges.size(), 2u);
    }
}

TEST(CalibrationWindow, PotvrzeniWhileIdleAndKalibraceWhileRunningChangeNothing) {
    Bench b;
    // In Idle, "Potvrzení" and "Zrušit" send nothing and log nothing.
    b.Window->Button2Click();
    b.Window->Button4Click();
    EXPECT_TRUE(b.Link.Exchanges.empty());
    EXPECT_EQ(b.State().Memo1Lines, Lines{kChoose});
    EXPECT_EQ(b.Window->CalState(), Cal::Idle);

    b.Start(0, 0);
    const Lines log = b.State().Memo1Lines;
    const std::size_t exchanges = b.Link.Exchanges.size();
    // A second "Kalibrace" during VoltageZero keeps the first input and range and sends nothing.
    b.Start(5, 7);
    EXPECT_EQ(b.Link.Exchanges.size(), exchanges);
    EXPECT_EQ(b.State().Memo1Lines, log);
    EXPECT_EQ(b.Window->CalInput(), 0);
    EXPECT_EQ(b.Window->CalRange(), 0);
    EXPECT_EQ(b.Window->CalState(), Cal::VoltageZero);
}

TEST(CalibrationWindow, AVoltageCalibrationStoresTheBlockAfterSettledReadings) {
    Bench b;
    // 7687 is byte 7 of the block for input 0, range 0, whose base is 7680. Presetting it checks
    // that the store leaves that byte alone.
    b.Link.Cells[7687] = 0x5A;  // byte 7 of the block is the module's
    // The settling wait comes before each uncalibrated reading.
    std::vector<std::size_t> sleepsBeforeReading;
    // Records how many sleeps had happened at each uncalibrated read. This shows that each 400 ms
    // wait comes just before its reading.
    b.Link.OnExchange = [&](const Recorded& e) {
        if (e.Command == zk::cmdRead && e.Parameter == zk::regAinUncalibratedValue)
            sleepsBeforeReading.push_back(b.Host.Sleeps.size());
    };
    b.ReachSpan(0, 0, 12);
    EXPECT_EQ(b.Window->StatusText(), " ");
    // The span reading is 9012, which is 9000 counts above the zero reading of 12, with 9 V
    // entered.
    b.ConfirmSpan("9", 0, 9012);

    EXPECT_EQ(b.Host.Sleeps, (std::vector<unsigned>{400, 400}));
    EXPECT_EQ(sleepsBeforeReading, (std::vector<std::size_t>{1, 2}));
    // The bytes are little-endian. 0xFFF4 is -12, the zero reading negated. 0x2710 is 10000 in
    // both 16-bit fields. The seventh byte matches Block's last field.
    const std::uint8_t expected[] = {0xF4, 0xFF, 0x10, 0x27, 0x10, 0x27, 0x83};
    for (std::uint16_t k = 0; k < 7; ++k) EXPECT_EQ(b.Cell(7680 + k), expected[k]) << k;
    EXPECT_EQ(b.Cell(7687), 0x5A);
    EXPECT_EQ(b.Window->Block(), (zk::CalibrationBlock{-12, 10000, 10000, 0x83}));
    // Range switch 2, two readings, the block 14.
    EXPECT_EQ(b.Link.Exchanges.size(), 2u + 2u + 14u);
    // Skipping 5 lines passes kChoose and the four lines from "Kalibrace", so the list starts at
    // kApplyVoltage.
    EXPECT_EQ(b.LinesSince(5), Join({kApplyVoltage}, kCalibrated));
    // The status texts are " " after "Kalibrace", " " after the zero point, kStoring while the
    // block is written, and " " after the store.
    EXPECT_EQ(b.Host.TextsOf(0), (Lines{" ", " ", kStoring, " "}));
    EXPECT_EQ(b.Window->CalState(), Cal::Idle);
}

TEST(CalibrationWindow, ACurrentCalibrationStoresItsBlock) {
    Bench b;
    // For input 11, range 13 the block starts at 7680 + 128 * 11 + 8 * 13 = 9192.
    b.ReachSpan(11, 13, -2.6);
    b.ConfirmSpan("19", 11, 19000 - 2.6);
    // Offset 0x0003 is 3 for a zero reading of -2.6, so the negated reading is rounded. A span
    // 19000 counts above zero with 19 mA entered gives the same 10000 as the voltage case.
    const std::uint8_t expected[] = {0x03, 0x00, 0x10, 0x27, 0x10, 0x27, 0x86};
    for (std::uint16_t k = 0; k < 7; ++k) EXPECT_EQ(b.Cell(9192 + k), expected[k]) << k;
    EXPECT_EQ(b.LinesSince(5), Join({kApplyCurrent}, kCalibrated));
    EXPECT_EQ(b.Window->CalState(), Cal::Idle);
}

TEST(CalibrationWindow, AFailedReadingAbandonsWithTheLibrarysText) {
    // After the range switch's two exchanges: the zero reading is exchange 3,
    // the span reading exchange 4.
    for (const bool atSpan : {false, true}) {
        SCOPED_TRACE(atSpan ? "span" : "zero");
        Bench b;
        // Exchange 3 is the zero reading and exchange 4 the span reading.
        b.Link.FailAt[atSpan ? 4 : 3] = 9;
        b.ReachSpan(4, 2, 1.0);
        if (atSpan) b.ConfirmSpan("1,8", 4, 1801);
        // The library's failure text goes into the log without the status panel's leading space,
        // followed by kAbandoned.
        const Lines failure = Join({"chyba 9"}, kAbandoned);
        EXPECT_EQ(b.LinesSince(5), atSpan ? Join({kApplyVoltage}, failure) : failure);
        EXPECT_EQ(b.Window->StatusText(), " chyba 9");
        EXPECT_EQ(b.Window->CalState(), Cal::Idle);
        EXPECT_EQ(b.Link.Exchanges.size(), atSpan ? 4u : 3u);
        // Cell 4, input 4's range cell, keeps range 2: abandoning does not undo the range switch.
        EXPECT_EQ(b.Cell(4), 2) << "the range stays switched";
    }
}

// A failed exchange while storing keeps the span point: the status tells,
// the log does not, and "Potvrzení" measures again and stores the whole
// block again.
TEST(CalibrationWindow, AStoreExchangeFailureKeepsTheSpanPoint) {
    // 0x0005 is an offset of 5 for the zero reading of -5. 0x2724 is 10020, which is 1.002 times
    // 10000, just as the span reading is 1.002 times 9000 above zero.
    const std::uint8_t block[] = {0x05, 0x00, 0x24, 0x27, 0x10, 0x27, 0x84};
    // 7680, plus 128 per input, plus 8 per range gives 8912 for input 9, range 10.
    constexpr std::uint16_t kStart = 7680 + 128 * 9 + 8 * 10;
    // Fails each of the 14 store exchanges in turn, one per run.
    for (std::size_t failing = 1; failing <= 14; ++failing) {
        SCOPED_TRACE(failing);
        Bench b;
        b.ReachSpan(9, 10, -5);
        const std::size_t before = b.Link.Exchanges.size() + 1;  // + the span reading
        // The span reading is exchange number `before`, so before + failing is the failing-th
        // store exchange.
        b.Link.FailAt[before + failing] = 6;
        b.ConfirmSpan("0,9", 9, 9000 * 1.002 - 5);
        // The window stays at VoltageSpan, not Idle, so the next "Potvrzení" can retry.
        EXPECT_EQ(b.Window->CalState(), Cal::VoltageSpan);
        EXPECT_EQ(Last(b.Host.TextsOf(0), 2), (Lines{kStoring, " chyba 6"}));
        EXPECT_EQ(b.LinesSince(5), Lines{kApplyVoltage});
        // The store stops at the exchange that failed.
        EXPECT_EQ(b.Link.Exchanges.size(), before + failing);

        const std::size_t again = b.Link.Exchanges.size();
        b.Window->Button2Click();
        // Two sleeps come from the zero reading and the first span reading, and one from the
        // repeated span reading.
        EXPECT_EQ(b.Host.Sleeps.size(), 3u);
        const std::vector<Recorded> repeated = b.ExchangesSince(again);
        // One new span reading, then all 14 store exchanges again, starting from byte 0.
        ASSERT_EQ(repeated.size(), 1u + 14u);
        EXPECT_EQ(repeated[0], (Recorded{zk::cmdRead, zk::regAinUncalibratedValue + 9, {}}));
        EXPECT_EQ(repeated[1],
                  (Recorded{zk::cmdWriteConfig, 34, {0, 208, 208, block[0], block[0]}}));
        for (std::uint16_t k = 0; k < 7; ++k) EXPECT_EQ(b.Cell(kStart + k), block[k]) << k;
        EXPECT_EQ(b.LinesSince(5), Join({kApplyVoltage}, kCalibrated));
        EXPECT_EQ(b.Window->CalState(), Cal::Idle);
    }
}

// The log tells of a differing byte; the status panel keeps the store's text.
TEST(CalibrationWindow, AStoreReadBackMismatchAbandons) {
    Bench b;
    // Byte 2 of the block for input 0, range 0 reads back as 0 instead of the gain byte that was
    // written.
    b.Link.ReadOverride[7680 + 2] = 0x00;
    b.ReachSpan(0, 0, 0);
    b.ConfirmSpan("9", 0, 9000);
    // Here kConfigWriteError is logged, unlike the range switch's mismatch, which only sets the
    // status.
    EXPECT_EQ(b.LinesSince(5), Join({kApplyVoltage, kConfigWriteError}, kAbandoned));
    EXPECT_EQ(b.Window->CalState(), Cal::Idle);
    // Stopped at byte 2: bytes 0 and 1 written, nothing after the read-back.
    EXPECT_EQ(b.Link.Exchanges.size(), 2u + 2u + 6u);
    EXPECT_EQ(b.Host.TextsOf(0), (Lines{" ", " ", kStoring}));
    EXPECT_EQ(b.Window->StatusText(), kStoring);
}

TEST(CalibrationWindow, TheSpanCurrentMustLieWithin1To25mA) {
    struct Case {
        const char* Entered;
        bool Accepted;
    };
    // The bounds 1 and 25 are themselves accepted. 0,99, 25,001 and negative values are rejected.
    const Case cases[] = {{"0,5", false}, {"0,99", false},  {"25,5", false}, {"25,001", false},
                          {"-20", false}, {"1", true},      {"20", true},    {"25", true},
                          {"1,0", true},  {" 2,5e1 ", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Entered);
        Bench b;
        b.ReachSpan(6, 6, 0);
        // Every case parses with a comma, so dereferencing is defined. The span reading is set to
        // value * 1000 counts.
        const double value = *zk::ParseEnteredValue(c.Entered, ",");
        b.ConfirmSpan(c.Entered, 6, value * 1000);
        if (c.Accepted) {
            EXPECT_EQ(b.LinesSince(5), Join({kApplyCurrent}, kCalibrated));
        } else {
            EXPECT_EQ(b.LinesSince(5), Join({kApplyCurrent, kCurrentOutside}, kAbandoned));
            // Only the range switch and the zero reading happen: the limit check rejects the value
            // before the span is read.
            EXPECT_EQ(b.Link.Exchanges.size(), 3u) << "no span reading";
        }
        EXPECT_EQ(b.Window->CalState(), Cal::Idle);
    }
}

// The entered value is read with the system's decimal separator only.
TEST(CalibrationWindow, AValueWithTheOtherSeparatorIsAParseFailure) {
    struct Case {
        int Range;
        const char* Separator;
        const char* Entered;
        std::string Message;  // empty: accepted
    };
    const Case cases[] = {
        {0, ",", "9.5", kBadVoltage},   {0, ",", "", kBadVoltage},
        {0, ",", "9,5 V", kBadVoltage}, {13, ",", "19.5", kBadCurrent},
        {13, ".", "19,5", kBadCurrent}, {0, ".", "9.5", ""},
        {13, ".", "19.5", ""},          {0, ",", "9,5", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Entered) + " with " + c.Separator);
        Bench b;
        // The separator the host reports; the window parses only with this separator.
        b.Host.Separator = c.Separator;
        b.ReachSpan(0, c.Range, 0);
        // Span readings of 19500 and 9500 counts go with the accepted values 19,5 and 9,5.
        b.ConfirmSpan(c.Entered, 0, c.Range == 13 ? 19500 : 9500);
        const std::string apply = c.Range == 13 ? kApplyCurrent : kApplyVoltage;
        if (c.Message.empty())
            EXPECT_EQ(b.LinesSince(5), Join({apply}, kCalibrated));
        else
            EXPECT_EQ(b.LinesSince(5), Join({apply, c.Message}, kAbandoned));
        EXPECT_EQ(b.Window->CalState(), Cal::Idle);
    }
}

TEST(CalibrationWindow, AMeasurementErrorAbandonsAndStoresNothing) {
    struct Case {
        const char* Name;
        double Zero;
        const char* Entered;
        double Span;
    };
    const Case cases[] = {
        {"span reading equal to the zero reading", 3, "9", 3},
        {"entered voltage 0", 0, "0", 9000},
        {"gain beyond the window", 0, "1", 7000},
        {"reference of the other sign", 0, "-9", 9000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Bench b;
        b.ReachSpan(1, 7, c.Zero);
        b.ConfirmSpan(c.Entered, 1, c.Span);
        EXPECT_EQ(b.LinesSince(5), Join({kApplyVoltage, kMeasurementError}, kAbandoned));
        // The range switch and both readings happen, but the rejection comes before any store
        // exchange.
        EXPECT_EQ(b.Link.Exchanges.size(), 4u);
        EXPECT_EQ(b.Window->CalState(), Cal::Idle);
    }
}

// A zero reading whose offset the block cannot hold is no shorted input:
// the calibration ends at the zero point.
TEST(CalibrationWindow, AZeroReadingBeyondTheOffsetAbandonsAtTheZeroPoint) {
    Bench b;
    // Range 6 is a current range. A zero reading of 40000, negated, lies outside the signed 16-bit
    // offset field, which holds -32768 to 32767.
    b.ReachSpan(0, 6, 40000);
    // kApplyCurrent never appears, because the calibration is abandoned at the zero point.
    EXPECT_EQ(b.LinesSince(5), Join({kMeasurementError}, kAbandoned));
    EXPECT_EQ(b.Window->CalState(), Cal::Idle);
}

TEST(CalibrationWindow, ZrusitAbandonsInEveryStateButIdle) {
    struct Case {
        const char* Name;
        int Range;
        int Steps;  // 0 idle, 1 after "Kalibrace", 2 after the zero point
        Cal State;
    };
    const Case cases[] = {
        {"idle", 0, 0, Cal::Idle},
        {"voltage zero point", 3, 1, Cal::VoltageZero},
        {"voltage span point", 3, 2, Cal::VoltageSpan},
        {"current zero point", 13, 1, Cal::CurrentZero},
        {"current span point", 13, 2, Cal::CurrentSpan},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Bench b;
        // Cell 5 is input 5's range cell. Clearing it shows that "Zrušit" keeps whatever
        // "Kalibrace" wrote.
        b.Link.Cells[5] = 0;
        if (c.Steps >= 1) b.Start(5, c.Range);
        if (c.Steps >= 2) {
            b.Uncalibrated(5, 0);
            b.Window->Button2Click();
        }
        ASSERT_EQ(b.Window->CalState(), c.State);
        const std::size_t lines = b.State().Memo1Lines.size();
        const std::size_t exchanges = b.Link.Exchanges.size();
        b.Window->Button4Click();
        // Only an active calibration appends kAbandoned; in Idle the log is unchanged.
        EXPECT_EQ(b.LinesSince(lines), c.Steps == 0 ? Lines{} : kAbandoned);
        EXPECT_EQ(b.Window->CalState(), Cal::Idle);
        EXPECT_EQ(b.Link.Exchanges.size(), exchanges);
        EXPECT_EQ(b.Cell(5), c.Steps == 0 ? 0 : c.Range) << "the range written stays";
    }
}

TEST(CalibrationWindow, CancelInTheMiddleClosesWithoutFurtherExchanges) {
    Bench b;
    b.ReachSpan(0, 0, 0);
    const std::size_t exchanges = b.Link.Exchanges.size();
    // Button3 closes at once between steps, with no abandon lines and no exchanges.
    b.Window->Button3Click();
    EXPECT_EQ(b.Host.CloseCount, 1);
    EXPECT_EQ(b.Link.Exchanges.size(), exchanges);
}

// A close requested while a step runs waits until the step has ended.
TEST(CalibrationWindow, ACloseDuringTheStoreTakesEffectWhenTheStepHasEnded) {
    Bench b;
    b.ReachSpan(0, 0, 0);
    b.Host.OnStatus = [&](const zktest::TestHost::Status& status) {
        // kStoring is shown at the start of the store, inside the step, so RequestClose has to
        // refuse and defer the close.
        if (status.Text == kStoring) {
            EXPECT_FALSE(b.Window->RequestClose());
        }
    };
    // The deferred close must run only after the handler has returned.
    b.Host.OnClose = [&] { EXPECT_FALSE(b.Window->HandlerRunning()); };
    b.ConfirmSpan("9", 0, 9000);
    // Exactly one close happens, after the store has finished.
    EXPECT_EQ(b.Host.CloseCount, 1);
    EXPECT_EQ(b.LinesSince(5), Join({kApplyVoltage}, kCalibrated));
}

TEST(CalibrationWindow, TheLiveValueIsTheChosenInputsNumber) {
    Bench b;
    b.Window->Input().ComboBox2Index = 4;
    // Register 4 holds the live value of input 4, the same number as ComboBox2Index.
    b.Link.Registers[4] = zk::ScaledValueData(0.019994, 6);
    b.Window->Timer1Timer();
    EXPECT_EQ(b.Link.Exchanges, (std::vector<Recorded>{{zk::cmdRead, 4, {}}}));
    // The value is shown with the host's separator and without a unit.
    EXPECT_EQ(b.State().Edit3Text, "0,019994") << "no unit, no mA";
    EXPECT_TRUE(b.Host.Statuses.empty());

    b.Link.Registers[4] = zk::ScaledValueData(-1.234567, 6);
    b.Host.Separator = ".";
    b.Window->Timer1Timer();
    EXPECT_EQ(b.State().Edit3Text, "-1.234600");

    // Fails the next exchange. The live value is cleared and the failure goes to status panel 0.
    b.Link.FailAt[b.Link.Exchanges.size() + 1] = 3;
    b.Window->Timer1Timer();
    EXPECT_EQ(b.State().Edit3Text, "");
    EXPECT_EQ(b.Host.TextsOf(0), Lines{" chyba 3"});
}

// Another input chosen during a calibration: the live value follows it, the
// calibration stays on its own input.
TEST(CalibrationWindow, ChoosingAnotherInputMidwayChangesOnlyTheLiveValue) {
    Bench b;
    b.ReachSpan(2, 0, 0);
    b.Window->Input().ComboBox2Index = 7;
    b.Window->Input().ComboBox1Index = 5;
    const std::size_t before = b.Link.Exchanges.size();
    b.Window->Timer1Timer();
    // The tick reads input 7, the one just chosen.
    EXPECT_EQ(b.ExchangesSince(before), (std::vector<Recorded>{{zk::cmdRead, 7, {}}}));
    b.ConfirmSpan("9", 2, 9000);
    // before + 1 skips the tick's exchange.
    const std::vector<Recorded> span = b.ExchangesSince(before + 1);
    ASSERT_FALSE(span.empty());
    // The span is still read from input 2's register.
    EXPECT_EQ(span[0], (Recorded{zk::cmdRead, zk::regAinUncalibratedValue + 2, {}}));
    // The block for input 2, range 0 starts at 7680 + 2 * 128, and its byte 6 equals the seventh
    // byte in the input 0 run.
    EXPECT_EQ(b.Cell(7680 + 256 + 6), 0x83) << "the block of AIN2 in range 0";
    EXPECT_EQ(b.LinesSince(5), Join({kApplyVoltage}, kCalibrated));
}

// A platform whose pause lets events through delivers the 500 ms tick
// during the settle pause. No live-value read may go out within a step: it
// would come between the step's exchanges and put its value and status in.
TEST(CalibrationWindow, NoLiveValueTickWithinAStep) {
    Bench b;
    // The tick fires only while the timer runs, so the test passes only if the window stops the
    // timer during each step's pauses.
    b.Host.OnSleep = [&](unsigned) {
        if (b.Host.TimerRunning) b.Window->Timer1Timer();
    };
    b.Link.Registers[0] = zk::ScaledValueData(1.5, 3);
    b.Window->Timer1Timer();
    ASSERT_EQ(b.State().Edit3Text, "1,500");
    // Any live-value read from here on fails, so that its text would show.
    b.Link.FailRegister[0] = 4;

    const auto onlyTheStepsExchanges = [&](std::size_t since, std::size_t count) {
        const std::vector<Recorded> made = b.ExchangesSince(since);
        EXPECT_EQ(made.size(), count);
        for (const Recorded& e : made)
            EXPECT_FALSE(e.Command == zk::cmdRead && e.Parameter == 0) << "a live-value read";
    };
    std::size_t since = b.Link.Exchanges.size();
    b.ReachSpan(0, 0, 12);
    // Two range exchanges and the zero reading, with no live read between them.
    onlyTheStepsExchanges(since, 2 + 1);
    EXPECT_TRUE(b.Host.TimerRunning) << "ticks again after the step";
    since = b.Link.Exchanges.size();
    b.ConfirmSpan("9", 0, 9012);
    // The span reading and the 14 store exchanges.
    onlyTheStepsExchanges(since, 1 + 14);

    EXPECT_EQ(b.Host.Sleeps.size(), 2u);
    EXPECT_EQ(b.LinesSince(5), Join({kApplyVoltage}, kCalibrated));
    EXPECT_EQ(b.Host.TextsOf(0), (Lines{" ", " ", kStoring, " "}));
    // Edit3Text keeps the value from before the steps, since no tick ran inside them.
    EXPECT_EQ(b.State().Edit3Text, "1,500");
    EXPECT_TRUE(b.Host.TimerRunning);
    EXPECT_EQ(b.Host.TimerInterval, 500u);
}

TEST(ParseEnteredValue, TheSystemSeparatorBlanksSignAndExponent) {
    struct Case {
        const char* Text;
        const char* Separator;
        std::optional<double> Value;
    };
    // Accepted: blanks around the number, a sign, an exponent, and a separator alone at either
    // end. Rejected: the other separator, an inner blank, hex, nan, inf, overflow and a bare
    // exponent mark. The separator may be multi-byte, as U+066B shows.
    const Case cases[] = {
        {"9,5", ",", 9.5},
        {"  9,5  ", ",", 9.5},
        {"-0,875", ",", -0.875},
        {"+19", ",", 19.0},
        {"1,9e1", ",", 19.0},
        {"19E-3", ",", 0.019},
        {",5", ",", 0.5},
        {"5,", ",", 5.0},
        {"9.5", ".", 9.5},
        {"9.5", ",", std::nullopt},
        {"9,5", ".", std::nullopt},
        {"", ",", std::nullopt},
        {"  ", ",", std::nullopt},
        {",", ",", std::nullopt},
        {"-", ",", std::nullopt},
        {"1e", ",", std::nullopt},
        {"1 000", ",", std::nullopt},
        {"9,5,1", ",", std::nullopt},
        {"nan", ",", std::nullopt},
        {"inf", ",", std::nullopt},
        {"1e999", ",", std::nullopt},
        {"0x10", ",", std::nullopt},
        {"1,5", "\u066B", std::nullopt},
        {"1\u066B5", "\u066B", 1.5},
    };
    for (const Case& c : cases)
        EXPECT_EQ(zk::ParseEnteredValue(c.Text, c.Separator), c.Value) << '"' << c.Text << '"';
}

}  // namespace
