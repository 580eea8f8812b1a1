#include "SoakRun.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <optional>
#include <random>
#include <set>
#include <tuple>

#include "protocol/CommandSet.h"
#include "protocol/InterfaceKind.h"

namespace zksoak {
namespace {

using Clock = std::chrono::steady_clock;
using zksim::Fault;

constexpr std::uint8_t kModule = zke2e::kModule;
// The Modbus and LAN converter reply time-out the soak sets.
constexpr std::uint32_t kTimeoutMs = 100;
constexpr auto kRoundLength = std::chrono::milliseconds(500);
constexpr std::size_t kWrongExamples = 5;
const std::string kIdentification = "ZK-4411 1.03";

// Cells no setting uses. Most are on page 0: one command parameter for all,
// so only the cell echoed in D2 and D3 tells their replies apart. A few on
// page 5 for contrast.
const std::vector<std::uint16_t>& SoakCells() {
    static const std::vector<std::uint16_t> cells = [] {
        std::vector<std::uint16_t> all;
        for (std::uint16_t cell = 100; cell < 116; ++cell) all.push_back(cell);
        for (std::uint16_t cell = 0x0510; cell < 0x0518; ++cell) all.push_back(cell);
        return all;
    }();
    return cells;
}

// How long the library waits for a reply.
std::chrono::milliseconds ReplyTimeout(zk::InterfaceKind kind) {
    switch (kind) {
        case zk::ikCom:  // 100 ms and 30 characters of 12 bits (8E2) at 9600 Bd
            return std::chrono::milliseconds(100 + 30 * 12 * 1000 / zke2e::kSerialSpeed + 1);
        case zk::ikModbusCom:
        case zk::ikLanConverter:
            return std::chrono::milliseconds(kTimeoutMs);
        default:
            return std::chrono::milliseconds(1000);  // the cards
    }
}

constexpr Fault kAllFaults[] = {
    Fault::NoReply,           Fault::DelayedReply,    Fault::BadCrc,        Fault::TruncatedFrame,
    Fault::Garbage,           Fault::WrongAddress,    Fault::LateDuplicate, Fault::SecondReply,
    Fault::RefuseConfigWrite, Fault::ModbusException,
};

// Whether the fault leaves the library waiting out its time-out.
bool CostsATimeout(Fault fault, zk::InterfaceKind kind) {
    const bool datagram = kind != zk::ikCom && kind != zk::ikModbusCom;
    switch (fault) {
        case Fault::NoReply:
        case Fault::DelayedReply:
        case Fault::TruncatedFrame:
            return true;
        case Fault::BadCrc:
        case Fault::Garbage:
            return datagram;
        case Fault::ModbusException:
            return kind != zk::ikModbusCom;
        default:
            return false;
    }
}

// Every fault on. Those that cost a time-out come about as often as keeps
// the waiting near half the time (from the time an undisturbed exchange
// took), at most one exchange in fifty each; the others one in a hundred.
// A delayed reply comes between half and three time-outs late, so that it
// may meet a later exchange.
zksim::FaultPlan PlanFor(zk::InterfaceKind kind, Clock::duration exchangeTime,
                         std::mt19937_64& rng) {
    const auto timeout = ReplyTimeout(kind);
    const auto costly = std::count_if(std::begin(kAllFaults), std::end(kAllFaults),
                                      [&](Fault f) { return CostsATimeout(f, kind); });
    const double slow = std::chrono::duration<double>(exchangeTime) /
                        std::chrono::duration<double>(timeout) / static_cast<double>(costly);
    zksim::FaultPlan plan;
    plan.Seed = rng();
    plan.DelayMs = static_cast<unsigned>(
        std::uniform_int_distribution<long>(timeout.count() / 2, timeout.count() * 3)(rng));
    for (const Fault fault : kAllFaults) {
        zksim::FaultRule rule;
        rule.Fault = fault;
        rule.Probability = CostsATimeout(fault, kind) ? std::clamp(slow, 1e-6, 0.02) : 0.01;
        plan.Rules.push_back(rule);
    }
    return plan;
}

std::string Hex(const zk::FrameData& d) {
    char text[64];
    std::snprintf(text, sizeof text, "%02X %02X %02X %02X %02X", d.D1, d.D2, d.D3, d.D4, d.D5);
    return text;
}

// Runs random exchanges and checks every success against the simulator.
class Checker {
public:
    Checker(zke2e::SimulatorSession& session, SoakResult& result, std::uint64_t seed)
        : session_(session), result_(result), rng_(seed) {}

    // Reads of the cells most often, then writes of them.
    void Step() {
        using Operation = void (Checker::*)();
        static constexpr Operation kMix[] = {
            &Checker::ReadCell,   &Checker::ReadCell,    &Checker::ReadCell, &Checker::ReadCell,
            &Checker::WriteCell,  &Checker::WriteCell,   &Checker::Identify, &Checker::WriteOutputs,
            &Checker::ReadInputs, &Checker::ReadCounter,
        };
        (this->*kMix[std::uniform_int_distribution<std::size_t>(0, std::size(kMix) - 1)(rng_)])();
    }

    std::mt19937_64& Rng() { return rng_; }

    struct Tally {
        std::uint64_t Succeeded = 0;
        Clock::duration FailedTime{};  // spent in exchanges that failed
    };
    Tally Counts() const { return tally_; }

private:
    zke2e::Reply Exchange(std::uint8_t command, std::uint8_t parameter, const zk::FrameData& data) {
        const auto start = Clock::now();
        const zke2e::Reply reply = session_.Command(command, parameter, data);
        if (reply.Status == 0)
            ++tally_.Succeeded;
        else
            tally_.FailedTime += Clock::now() - start;
        ++result_.Exchanges;
        ++result_.ByStatus[reply.Status];
        return reply;
    }

    void Wrong(const std::string& what) {
        ++result_.WrongValues;
        if (result_.WrongExamples.size() < kWrongExamples) result_.WrongExamples.push_back(what);
    }

    // A serial line has no sequence number: a reply that comes after its
    // exchange timed out is taken for the answer to a later request that it
    // matches in every byte the request fixes (address, command, parameter,
    // the cell). Such answers are remembered here and counted apart.
    using Answer = std::tuple<std::uint8_t, std::uint8_t, std::array<std::uint8_t, 5>>;
    static Answer AnswerOf(std::uint8_t command, std::uint8_t parameter, const zk::FrameData& d) {
        return {command, parameter, {d.D1, d.D2, d.D3, d.D4, d.D5}};
    }
    // `expected`: what the module answers to this request now.
    void Remember(std::uint8_t command, std::uint8_t parameter, const zke2e::Reply& reply,
                  const zk::FrameData& expected) {
        if (reply.Status != 0) lateAnswers_.insert(AnswerOf(command, parameter, expected));
    }
    bool LateAnswer(std::uint8_t command, std::uint8_t parameter, const zke2e::Reply& reply) {
        if (!lateAnswers_.contains(AnswerOf(command, parameter, reply.Data))) return false;
        ++result_.LateAnswers;
        return true;
    }

    void Expect(const char* what, std::uint8_t command, std::uint8_t parameter,
                const zke2e::Reply& reply, const zk::FrameData& expected) {
        Remember(command, parameter, reply, expected);
        if (reply.Status == 0 && reply.Data != expected && !LateAnswer(command, parameter, reply))
            Wrong(std::string(what) + ": got " + Hex(reply.Data) + ", the module's answer is " +
                  Hex(expected));
    }

    std::uint16_t AnyCell() {
        const auto& cells = SoakCells();
        return cells[std::uniform_int_distribution<std::size_t>(0, cells.size() - 1)(rng_)];
    }

    std::uint8_t Held(std::uint16_t cell) {
        return session_.Sim().ConfigByte(kModule, cell).value_or(0);
    }

    void ReadCell() {
        const std::uint16_t cell = AnyCell();
        const auto reply =
            Exchange(zk::cmdReadConfig, zk::ConfigPage(cell), zk::ReadConfigData(cell));
        const auto low = static_cast<std::uint8_t>(cell & 0xFF);
        const std::uint8_t held = Held(cell);
        Expect(("read cell " + std::to_string(cell)).c_str(), zk::cmdReadConfig,
               zk::ConfigPage(cell), reply, {0, low, low, held, held});
    }

    void WriteCell() {
        const std::uint16_t cell = AnyCell();
        const auto value = static_cast<std::uint8_t>(rng_());
        const std::uint8_t before = Held(cell);
        const zk::FrameData request = zk::WriteConfigData(cell, value);
        const auto reply = Exchange(zk::cmdWriteConfig, zk::ConfigPage(cell), request);
        const std::string what = "write cell " + std::to_string(cell);
        Expect(what.c_str(), zk::cmdWriteConfig, zk::ConfigPage(cell), reply, request);
        if (reply.Status != 0) return;  // stored or not: the simulator holds the truth
        const std::uint8_t after = Held(cell);
        if (after == value) return;
        if (after == before)
            ++result_.RefusedWrites;
        else
            Wrong(what + ": the module holds " + std::to_string(after));
    }

    void Identify() {
        const auto part = static_cast<std::uint8_t>(std::uniform_int_distribution<int>(0, 2)(rng_));
        const auto reply = Exchange(zk::cmdIdentify, part, {});
        const auto at = [&](std::size_t i) {
            return static_cast<std::uint8_t>(kIdentification[4 * part + i]);
        };
        Expect(("identify part " + std::to_string(part)).c_str(), zk::cmdIdentify, part, reply,
               {0, at(0), at(1), at(2), at(3)});
    }

    // With the factory negation masks the inputs read back the outputs.
    void WriteOutputs() {
        const auto bits = static_cast<std::uint32_t>(rng_());
        const zk::FrameData request = zk::BitMap32Data(bits);
        const auto reply = Exchange(zk::cmdWrite, zk::regDigitalIo, request);
        Expect("write outputs", zk::cmdWrite, zk::regDigitalIo, reply, request);
        if (reply.Status == 0) {
            outputs_ = {bits};
        } else {
            outputs_.insert(bits);  // taken or not
        }
    }

    void ReadInputs() {
        const auto reply = Exchange(zk::cmdRead, zk::regDigitalIo, {});
        if (reply.Status != 0) {
            for (std::uint32_t bits : outputs_)
                Remember(zk::cmdRead, zk::regDigitalIo, reply, zk::BitMap32Data(bits));
            return;
        }
        const std::uint32_t bits = zk::BitMap32Of(reply.Data);
        if (reply.Data.D1 != 0 || !outputs_.contains(bits)) {
            if (reply.Data.D1 == 0 && LateAnswer(zk::cmdRead, zk::regDigitalIo, reply)) return;
            Wrong("read inputs: got " + Hex(reply.Data) + ", the outputs were set to " +
                  (outputs_.size() == 1 ? Hex(zk::BitMap32Data(*outputs_.begin()))
                                        : "one of several"));
            return;
        }
        outputs_ = {bits};
    }

    // Counter 0 stands at 0 from power-on until started, and nothing starts it.
    void ReadCounter() {
        Expect("read counter 0", zk::cmdRead, zk::regCounter0,
               Exchange(zk::cmdRead, zk::regCounter0, {}), {});
    }

    zke2e::SimulatorSession& session_;
    SoakResult& result_;
    std::mt19937_64 rng_;
    std::set<std::uint32_t> outputs_{0};  // what the outputs may hold
    std::set<Answer> lateAnswers_;
    Tally tally_;
};

}  // namespace

const std::vector<zke2e::Interface>& SoakInterfaces() {
    static const std::vector<zke2e::Interface> interfaces = [] {
        std::vector<zke2e::Interface> all;
        for (const zke2e::Interface& via : zke2e::AllInterfaces())
            if (via.Name != "LanIPv6") all.push_back(via);
        return all;
    }();
    return interfaces;
}

std::string LibraryOf(const zke2e::Interface& via) {
    static const char* const kNames[] = {"ZKCOM",  "ZK9040", "ZK9030", "ZK9020",
                                         "ZK9010", "ZKMCOM", "ZK9050U"};
    return via.Kind < std::size(kNames) ? kNames[via.Kind] : via.Name;
}

SoakResult Soak(const zke2e::Interface& via, const SoakSettings& settings) {
    SoakResult result;
    result.Library = LibraryOf(via);
    zke2e::SimulatorSession session;
    if (!session.Running()) {
        result.SetupError = "simulator: " + session.StartError();
        return result;
    }
    if (const std::uint32_t code = session.Connect(via, kTimeoutMs); code != 0) {
        result.SetupError = "connect: " + session.Text(code);
        return result;
    }
    Checker checker(session, result, settings.Seed * 7919 + via.Kind);

    // The first round without faults; then each round's plan from the time an
    // undisturbed step took in the round before.
    const auto end = Clock::now() + settings.Duration;
    zksim::FaultPlan plan;
    while (Clock::now() < end) {
        session.Sim().SetFaults(plan);
        const auto roundStart = Clock::now();
        const auto roundEnd = std::min(end, roundStart + kRoundLength);
        const Checker::Tally before = checker.Counts();
        while (Clock::now() < roundEnd) checker.Step();
        const Checker::Tally after = checker.Counts();
        const auto undisturbed =
            (Clock::now() - roundStart) - (after.FailedTime - before.FailedTime);
        const std::uint64_t steps = after.Succeeded - before.Succeeded;
        if (steps > 0) plan = PlanFor(via.Kind, undisturbed / steps, checker.Rng());
    }
    session.Sim().SetFaults({});
    for (const auto& [code, count] : result.ByStatus) result.StatusText[code] = session.Text(code);
    return result;
}

}  // namespace zksoak
