// The search for modules against a scripted bus: the plan and its time, what
// counts as found, the garbled addresses asked again at the end, stopping
// within one exchange, and the table as CSV.
#include <gtest/gtest.h>

#include <deque>
#include <map>

#include "LibraryCodes.h"
#include "comm/ModuleLink.h"
#include "protocol/CommandSet.h"
#include "protocol/InterfaceKind.h"
#include "service/ModuleScan.h"

namespace {

using namespace std::chrono_literals;
using zk::ScanRowKind;

// Modules on a bus, each answering at its own speed (or at every speed), and
// statuses to give instead of answers, one per identification exchange.
class ScriptedBus : public zk::ScanLine, public zk::ModuleLink {
public:
    struct Device {
        std::optional<std::uint8_t> BaudCode;  // empty: answers at any speed
        std::string Type = "ZK-4411 ";
        std::string Version = "1.03";
        std::deque<std::uint8_t> Failures;  // next exchanges' statuses (0: answer)
    };
    struct Asked {
        std::uint8_t Address;
        std::optional<std::uint8_t> BaudCode;
        std::uint8_t Command;
        std::uint8_t Part;
    };

    std::multimap<std::uint8_t, Device> Devices;
    std::vector<Asked> Asked;
    std::vector<std::optional<std::uint8_t>> Passes;
    std::map<std::size_t, std::uint8_t> FailPassAt;  // UsePass call n (from 1) fails

    std::uint32_t UsePass(const zk::ScanPass& pass) override {
        Passes.push_back(pass.BaudCode);
        if (const auto fail = FailPassAt.find(Passes.size()); fail != FailPassAt.end())
            return fail->second;
        speed_ = pass.BaudCode;
        return 0;
    }
    zk::ModuleLink& LinkTo(std::uint8_t address) override {
        address_ = address;
        return *this;
    }
    std::string ErrorText(std::uint32_t code) override { return "kód " + std::to_string(code); }
    std::string ErrorText(std::uint8_t status) override { return ErrorText(std::uint32_t{status}); }

    zk::ModuleReply Exchange(std::uint8_t command, std::uint8_t parameter,
                             const zk::FrameData&) override {
        Asked.push_back({address_, speed_, command, parameter});
        zk::ModuleReply reply;
        Device* device = nullptr;
        const auto [first, last] = Devices.equal_range(address_);
        for (auto it = first; it != last; ++it)
            if (!it->second.BaudCode || it->second.BaudCode == speed_) device = &it->second;
        if (device == nullptr) return Failure(zkdrv::kReplyTimeout);
        if (!device->Failures.empty()) {
            const std::uint8_t status = device->Failures.front();
            device->Failures.pop_front();
            if (status != 0) return Failure(status);
        }
        const std::string text = device->Type + device->Version;
        const std::size_t at = parameter * 4u;
        reply.Data = {
            0, static_cast<std::uint8_t>(text[at]), static_cast<std::uint8_t>(text[at + 1]),
            static_cast<std::uint8_t>(text[at + 2]), static_cast<std::uint8_t>(text[at + 3])};
        return reply;
    }

private:
    zk::ModuleReply Failure(std::uint8_t status) {
        zk::ModuleReply reply;
        reply.Status = status;
        reply.Text = ErrorText(status);
        return reply;
    }

    std::uint8_t address_ = 0;
    std::optional<std::uint8_t> speed_;
};

struct Recorder : zk::ScanObserver {
    std::vector<std::size_t> Done, Totals;
    std::vector<std::chrono::milliseconds> Left;
    std::size_t RowReports = 0;
    std::size_t Exchanges = 0;
    std::size_t StopAfter = 0;  // 0: never

    void RowsChanged(const std::vector<zk::ScanRow>&) override { ++RowReports; }
    void Progress(std::size_t d, std::size_t t, std::chrono::milliseconds l) override {
        Done.push_back(d);
        Totals.push_back(t);
        Left.push_back(l);
    }
    bool KeepGoing() override { return StopAfter == 0 || ++Exchanges < StopAfter; }
};

zk::ScanPlan PlanOf(std::uint8_t first, std::uint8_t last,
                    std::vector<std::optional<std::uint8_t>> speeds) {
    zk::ScanPlan plan;
    plan.FirstAddress = first;
    plan.LastAddress = last;
    for (const auto& speed : speeds) plan.Passes.push_back({speed, 100, 100ms, 5ms});
    return plan;
}

TEST(ScanPlan, PassesAndReplyTimeOutsPerInterface) {
    struct Case {
        zk::InterfaceKind Kind;
        std::optional<std::uint8_t> BaudCode;
        std::optional<std::uint32_t> Timeout;
        std::size_t Passes;
        std::uint32_t FirstTimeoutMs;
        std::uint32_t LastTimeoutMs;
    };
    // Even parity and two stop bits: 12 bits a character; 100 ms + 30 characters.
    const Case cases[] = {
        {zk::ikCom, std::nullopt, std::nullopt, 9, 700, 104},  // 600 Bd ... 115200 Bd
        {zk::ikCom, 4, std::nullopt, 1, 138, 138},             // 9600 Bd: 137.5 ms
        {zk::ikCom, 4, 20u, 1, 138, 138},                      // ZKCOM takes no time-out
        {zk::ikModbusCom, std::nullopt, std::nullopt, 9, 700, 104},
        {zk::ikModbusCom, 6, 40u, 1, 40, 40},
        {zk::ikLanConverter, 4, std::nullopt, 1, 150, 150},  // no speed of its own
        {zk::ikLanConverter, std::nullopt, 30u, 1, 30, 30},
        {zk::ikUsbConverter, std::nullopt, 30u, 1, 1000, 1000},  // the cards wait 1000 ms
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.Kind);
        const zk::ScanPlan plan = zk::MakeScanPlan(c.Kind, 1, 0, 255, c.BaudCode, c.Timeout);
        ASSERT_EQ(plan.Passes.size(), c.Passes);
        EXPECT_EQ(plan.Passes.front().ReplyTimeoutMs, c.FirstTimeoutMs);
        EXPECT_EQ(plan.Passes.back().ReplyTimeoutMs, c.LastTimeoutMs);
        EXPECT_EQ(plan.ProbeCount(), 256 * c.Passes);
        const bool speeds = c.Kind == zk::ikCom || c.Kind == zk::ikModbusCom;
        EXPECT_EQ(plan.Passes.front().BaudCode.has_value(), speeds);
    }
}

// What a search costs at most, worked out by hand from the line: a character
// is 1 start bit, 8 data bits, the parity bit and 2 stop bits; ZKCOM waits
// 100 ms + 30 characters from the start of its request; ZKMCOM sends 14
// characters and waits its time-out, and a request keeps 3.5 characters of
// silence after the line's last traffic, which a time-out longer than that
// has kept already. Each pass keeps the silence once at its start (a line
// just opened or set), and each address gets 5 ms for the library and the tool.
TEST(ScanPlan, DurationIsEverySilentAddressAtItsPass) {
    struct Case {
        const char* What;
        zk::InterfaceKind Kind;
        std::uint32_t ParityCode;
        std::uint8_t First;
        std::uint8_t Last;
        std::optional<std::uint8_t> BaudCode;
        std::optional<std::uint32_t> Timeout;
        std::chrono::milliseconds Duration;
    };
    const Case cases[] = {
        // 11 bits at 9600 Bd: 1145.83 us; 256 x (134.375 + 5) ms + 4.011 ms.
        {"ZKCOM 9600 Bd, no parity", zk::ikCom, 0, 0, 255, 4, std::nullopt, 35'685ms},
        // 12 bits: per address 705 + 405 + 255 + 180 + 142.5 + 123.75 + 114.375
        // + 111.25 + 108.125 = 2145 ms; the silences 70 + 35 + 17.5 + 8.75 +
        // 4.375 + 2.188 + 1.094 + 0.730 + 0.365 = 140.002 ms.
        {"ZKCOM every speed, 0-7", zk::ikCom, 1, 0, 7, std::nullopt, std::nullopt, 17'301ms},
        // 14 x 1145.83 us + 100 ms + 5 ms = 121.042 ms; 10 of them and 4.011 ms.
        {"ZKMCOM 9600 Bd", zk::ikModbusCom, 0, 10, 19, 4, 100u, 1'215ms},
        // 20 ms a character: 280 ms of request, then the 70 ms silence, longer
        // than the 20 ms time-out; 4 x 355 ms + 70 ms.
        {"ZKMCOM 600 Bd, time-out below the silence", zk::ikModbusCom, 2, 1, 4, 0, 20u, 1'490ms},
        {"LAN converter", zk::ikLanConverter, 1, 0, 255, std::nullopt, std::nullopt, 256 * 155ms},
        {"PCI card", zk::ikPciCard, 1, 0, 255, std::nullopt, std::nullopt, 256 * 1005ms},
        {"no address", zk::ikCom, 1, 5, 4, 4, std::nullopt, 0ms},
    };
    for (const Case& c : cases) {
        const zk::ScanPlan plan =
            zk::MakeScanPlan(c.Kind, c.ParityCode, c.First, c.Last, c.BaudCode, c.Timeout);
        EXPECT_EQ(zk::ScanDuration(plan), c.Duration) << c.What;
    }
    EXPECT_EQ(zk::DurationText(17'301ms), "18 s");
    EXPECT_EQ(zk::MakeScanPlan(zk::ikCom, 0, 5, 4, 4).ProbeCount(), 0u);
}

TEST(ScanPlan, DurationTexts) {
    EXPECT_EQ(zk::DurationText(0ms), "0 s");
    EXPECT_EQ(zk::DurationText(44'001ms), "45 s");
    EXPECT_EQ(zk::DurationText(125'000ms), "2 min 05 s");
    EXPECT_EQ(zk::DurationText(3'780'000ms), "1 h 03 min");
}

TEST(Scan, FindsEveryModuleAtItsAddressAndSpeedWithoutWriting) {
    ScriptedBus bus;
    bus.Devices.insert({1, {4, "ZK-4411 ", "1.03", {}}});
    bus.Devices.insert({7, {6, "ZK-4412 ", "2.00", {}}});
    bus.Devices.insert({200, {4, "ZK-4410 ", "1.10", {}}});
    Recorder recorder;
    const zk::ScanOutcome outcome = zk::RunScan(bus, PlanOf(0, 255, {4, 5, 6}), recorder);

    ASSERT_EQ(outcome.Rows.size(), 3u);
    EXPECT_EQ(outcome.FoundCount(), 3u);
    EXPECT_FALSE(outcome.Stopped);
    const std::vector<std::string> expected[] = {{"1", "9600 Bd", "ZK-4411", "1.03", ""},
                                                 {"200", "9600 Bd", "ZK-4410", "1.10", ""},
                                                 {"7", "38400 Bd", "ZK-4412", "2.00", ""}};
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(zk::ScanRowTexts(outcome.Rows[i]), expected[i]);
    EXPECT_EQ(bus.Passes, (std::vector<std::optional<std::uint8_t>>{4, 5, 6}));
    // Each address once per pass, and three parts where a module answers.
    EXPECT_EQ(bus.Asked.size(), 3 * 256 + 3 * 2u);
    for (const auto& asked : bus.Asked) EXPECT_EQ(asked.Command, zk::cmdIdentify);
    EXPECT_EQ(recorder.RowReports, 3u);
}

TEST(Scan, WhatCountsAsFound) {
    struct Case {
        std::string Type;
        std::string Version;
        std::deque<std::uint8_t> Failures;
        ScanRowKind Kind;
        std::string Model;
        std::string Note;
    };
    const Case cases[] = {
        {"ZK-4412 ", "1.03", {}, ScanRowKind::Module, "ZK-4412", ""},
        // Not a known model, but printable throughout.
        {"RIO-8 A ", "0.9a", {}, ScanRowKind::Module, "RIO-8 A", ""},
        {std::string("ZK\x01\x02", 4) + "4411",
         "1.03",
         {},
         ScanRowKind::NoIdentity,
         "",
         "neplatná identifikace"},
        {std::string(8, '\0'), "1.03", {}, ScanRowKind::NoIdentity, "", "neplatná identifikace"},
        // Identification part 1 unanswered, twice (the first asking and the
        // one at the end).
        {"ZK-4411 ",
         "1.03",
         {0, zkdrv::kReplyTimeout, 0, zkdrv::kReplyTimeout},
         ScanRowKind::NoIdentity,
         "",
         "neúplná identifikace: kód 1"},
        {"ZK-4411 ",
         "1.03",
         {zkdrv::kForeignReply, zkdrv::kForeignReply},
         ScanRowKind::NoIdentity,
         "",
         "kód 3"},
        {"ZK-4411 ",
         "1.03",
         {zkdrv::kChecksumError, 0, zkdrv::kGarbledReply},
         ScanRowKind::Garbled,
         "",
         std::string("kód 5 – ") + zk::kGarbledNote},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Note);
        ScriptedBus bus;
        bus.Devices.insert({9, {std::nullopt, c.Type, c.Version, c.Failures}});
        Recorder recorder;
        const zk::ScanOutcome outcome = zk::RunScan(bus, PlanOf(8, 10, {std::nullopt}), recorder);
        ASSERT_EQ(outcome.Rows.size(), 1u);
        const zk::ScanRow& row = outcome.Rows[0];
        EXPECT_EQ(row.Address, 9);
        EXPECT_EQ(row.Kind, c.Kind);
        EXPECT_EQ(outcome.FoundCount(), c.Kind == ScanRowKind::Module ? 1u : 0u);
        if (row.Found()) {
            EXPECT_EQ(zk::ModelText(row.Identity), c.Model);
        }
        EXPECT_EQ(row.Note, c.Note);
    }
}

TEST(Scan, AGarbledAddressIsAskedAgainAtTheEndAtItsSpeed) {
    ScriptedBus bus;
    // Address 3 at 19200 Bd: a checksum error first, then a clean answer.
    bus.Devices.insert({3, {5, "ZK-4410 ", "1.03", {zkdrv::kChecksumError}}});
    // Address 4 at 9600 Bd: garbled every time.
    bus.Devices.insert({4, {4, "ZK-4410 ", "1.03", {zkdrv::kGarbledReply, zkdrv::kShortReply}}});
    Recorder recorder;
    const zk::ScanOutcome outcome = zk::RunScan(bus, PlanOf(2, 5, {4, 5}), recorder);

    ASSERT_EQ(outcome.Rows.size(), 2u);
    EXPECT_EQ(outcome.Rows[0].Address, 4);
    EXPECT_EQ(outcome.Rows[0].Kind, ScanRowKind::Garbled);
    EXPECT_EQ(outcome.Rows[0].Note, std::string("kód 4 – ") + zk::kGarbledNote);
    EXPECT_EQ(outcome.Rows[1].Address, 3);
    EXPECT_TRUE(outcome.Rows[1].Found());
    EXPECT_EQ(outcome.Rows[1].BaudCode, 5);
    EXPECT_EQ(outcome.Rows[1].Note, "nalezen až při opakování");
    // Both passes, then back to 9600 Bd for address 4 and to 19200 Bd for 3.
    EXPECT_EQ(bus.Passes, (std::vector<std::optional<std::uint8_t>>{4, 5, 4, 5}));
    EXPECT_EQ(recorder.Totals.back(), 2 * 4 + 2u);
    EXPECT_EQ(recorder.Done.back(), 2 * 4 + 2u);
    EXPECT_EQ(recorder.Left.back(), 0ms);
}

TEST(Scan, TheTimeLeftCountsDown) {
    ScriptedBus bus;
    Recorder recorder;
    zk::RunScan(bus, PlanOf(0, 9, {1, 2}), recorder);
    ASSERT_EQ(recorder.Left.size(), 20u);
    // The second pass keeps its silence first.
    EXPECT_EQ(recorder.Left.front(), 900ms + 5ms + 1000ms);
    EXPECT_EQ(recorder.Left[9], 1005ms);
    EXPECT_EQ(recorder.Left[10], 900ms);
    EXPECT_EQ(recorder.Left.back(), 0ms);
    EXPECT_TRUE(std::is_sorted(recorder.Left.rbegin(), recorder.Left.rend()));
}

TEST(Scan, StopsWithinOneExchange) {
    for (const std::size_t stopAfter : {1u, 2u, 5u, 11u}) {
        ScriptedBus bus;
        bus.Devices.insert({1, {std::nullopt, "ZK-4411 ", "1.03", {}}});
        Recorder recorder;
        recorder.StopAfter = stopAfter;
        const zk::ScanOutcome outcome = zk::RunScan(bus, PlanOf(0, 255, {std::nullopt}), recorder);
        EXPECT_TRUE(outcome.Stopped);
        EXPECT_EQ(bus.Asked.size(), stopAfter);
        // Address 1 takes exchanges 2-4: found only once its third part is in.
        EXPECT_EQ(outcome.FoundCount(), stopAfter >= 4 ? 1u : 0u) << stopAfter;
    }
}

TEST(Scan, AFailingLineEndsTheSearch) {
    ScriptedBus bus;
    bus.Devices.insert({2, {std::nullopt, "ZK-4411 ", "1.03", {zkdrv::kSendFailed}}});
    Recorder recorder;
    zk::ScanOutcome outcome = zk::RunScan(bus, PlanOf(0, 9, {std::nullopt}), recorder);
    EXPECT_EQ(outcome.LineCode, zkdrv::kSendFailed);
    EXPECT_EQ(outcome.LineText, "kód 18");
    EXPECT_EQ(bus.Asked.size(), 3u);
    EXPECT_TRUE(outcome.Rows.empty());

    ScriptedBus refusing;
    refusing.FailPassAt[2] = zkdrv::kInvalidParameter;
    outcome = zk::RunScan(refusing, PlanOf(0, 1, {0, 1}), recorder);
    EXPECT_EQ(outcome.LineCode, zkdrv::kInvalidParameter);
    EXPECT_EQ(refusing.Asked.size(), 2u);
}

TEST(Scan, TheTableAsCsv) {
    zk::ScanRow found;
    found.Address = 12;
    found.BaudCode = 8;
    found.Identity = {"ZK-4411 ", "1.03"};
    zk::ScanRow garbled;
    garbled.Address = 13;
    garbled.Kind = ScanRowKind::Garbled;
    garbled.Identity = {"ZK-4", ""};  // part 0 came, part 1 garbled: no model shown
    garbled.Note = "Chybný kontrolní součet, \"dvakrát\"";
    EXPECT_EQ(zk::ScanRowsCsv({found, garbled}),
              "Adresa,Rychlost,Model,Verze,Poznámka\n"
              "12,115200 Bd,ZK-4411,1.03,\n"
              "13,,,,\"Chybný kontrolní součet, \"\"dvakrát\"\"\"\n");
}

}  // namespace
