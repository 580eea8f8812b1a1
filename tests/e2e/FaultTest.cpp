#include <gtest/gtest.h>

#include <set>
#include <tuple>

#include "LibraryCodes.h"
#include "SimulatorSession.h"
#include "protocol/CommandSet.h"
#include "protocol/InterfaceKind.h"

namespace {

using zke2e::Characters;
using zke2e::Interface;
using zksim::Fault;

constexpr std::uint32_t kTimeoutMs = 200;
constexpr unsigned kDelayBeyondEveryTimeoutMs = 1500;
constexpr std::uint16_t kDoutInitialState = 32;

struct NamedFault {
    zksim::Fault Fault;
    std::string Name;
    friend void PrintTo(const NamedFault& f, std::ostream* out) { *out << f.Name; }
};

// Every fault that strikes an exchange; a refused configuration write is
// acknowledged and has a test of its own.
const std::vector<NamedFault> kFaults = {
    {Fault::NoReply, "NoReply"},
    {Fault::DelayedReply, "DelayedReply"},
    {Fault::BadCrc, "BadCrc"},
    {Fault::TruncatedFrame, "TruncatedFrame"},
    {Fault::Garbage, "Garbage"},
    {Fault::WrongAddress, "WrongAddress"},
    {Fault::LateDuplicate, "LateDuplicate"},
    {Fault::SecondReply, "SecondReply"},
    {Fault::ModbusException, "ModbusException"},
};

enum class Transport { TrelbusSerial, ModbusSerial, Datagram };

Transport TransportOf(zk::InterfaceKind kind) {
    if (kind == zk::ikCom) return Transport::TrelbusSerial;
    if (kind == zk::ikModbusCom) return Transport::ModbusSerial;
    return Transport::Datagram;
}

// The codes a fault may give on a transport; empty: the exchange must succeed
// with the true value (a stale duplicate is recognised and dropped: a
// datagram by its sequence number, a serial frame by the parameter it echoes).
std::set<std::uint32_t> ExpectedCodes(Transport transport, Fault fault) {
    using namespace zkdrv;
    const bool datagram = transport == Transport::Datagram;
    const bool modbus = transport == Transport::ModbusSerial;
    switch (fault) {
        case Fault::NoReply:
        case Fault::DelayedReply:
            return {kReplyTimeout};
        // A datagram has no CRC: a corrupt one has the wrong size and is dropped.
        case Fault::BadCrc:
            return {datagram ? kReplyTimeout : kChecksumError};
        case Fault::TruncatedFrame:
            return {datagram ? kReplyTimeout : kShortReply};
        case Fault::Garbage:
            if (datagram) return {kReplyTimeout};
            // Random bytes may look like the start of any Modbus reply.
            if (modbus) return {kChecksumError, kGarbledReply, kShortReply};
            return {kChecksumError};
        // Serial: dropped, and the time-out waited for the true reply.
        case Fault::WrongAddress:
            return {kForeignReply};
        case Fault::LateDuplicate:
            return {};
        // Serial: two answers, and which module gave the first is not known.
        // Datagram: the second is a duplicate of the reply, dropped by its
        // sequence number at the next exchange.
        case Fault::SecondReply:
            if (datagram) return {};
            return {kGarbledReply};
        case Fault::ModbusException:
            return {modbus ? kExceptionReply : kReplyTimeout};
        case Fault::RefuseConfigWrite:
            break;  // acknowledged; see RefusedWrite
    }
    return {};
}

// A session connected through the interface of the test parameter.
template <typename Param>
class ConnectedSession : public testing::TestWithParam<Param> {
protected:
    virtual const Interface& Via() const = 0;

    void SetUp() override {
        ASSERT_TRUE(session.Running()) << session.StartError();
        ASSERT_EQ(session.Connect(Via(), kTimeoutMs), 0u);
    }

    void Inject(Fault fault, std::uint64_t atExchange) {
        zksim::FaultPlan plan;
        plan.Seed = 11;
        plan.DelayMs = kDelayBeyondEveryTimeoutMs;
        zksim::FaultRule rule;
        rule.Fault = fault;
        rule.AtExchange = atExchange;
        plan.Rules = {rule};
        session.Sim().SetFaults(plan);
    }

    zke2e::SimulatorSession session;
};

using FaultCase = std::tuple<Interface, NamedFault>;

class InjectedFault : public ConnectedSession<FaultCase> {
protected:
    const Interface& Via() const override { return std::get<0>(GetParam()); }
    Fault Injected() const { return std::get<1>(GetParam()).Fault; }
    zke2e::Reply Identify(std::uint8_t part) { return session.Command(zk::cmdIdentify, part); }
};

TEST_P(InjectedFault, GivesItsCodeAndTextNeverAWrongValueAndTheNextExchangeWorks) {
    Inject(Injected(), 2);

    const zke2e::Reply before = Identify(0);
    ASSERT_EQ(before.Status, 0) << session.Text(before.Status);
    EXPECT_EQ(Characters(before.Data), "ZK-4");

    const zke2e::Reply faulty = Identify(1);
    const std::set<std::uint32_t> expected = ExpectedCodes(TransportOf(Via().Kind), Injected());
    if (expected.empty()) {
        EXPECT_EQ(faulty.Status, 0) << session.Text(faulty.Status);
    } else {
        EXPECT_TRUE(expected.contains(faulty.Status))
            << int{faulty.Status} << " " << session.Text(faulty.Status);
        EXPECT_EQ(session.Text(faulty.Status), zkdrv::LibraryCodeText(faulty.Status));
    }
    if (faulty.Status == 0) {
        EXPECT_EQ(Characters(faulty.Data), "411 ") << "a value, so the true one";
    }

    const zke2e::Reply after = Identify(2);
    ASSERT_EQ(after.Status, 0) << session.Text(after.Status);
    EXPECT_EQ(Characters(after.Data), "1.03");
}

class RefusedWrite : public ConnectedSession<Interface> {
protected:
    const Interface& Via() const override { return GetParam(); }
};

TEST_P(RefusedWrite, IsAcknowledgedButShowsInTheReadBack) {
    Inject(Fault::RefuseConfigWrite, 1);  // counts configuration writes only
    const auto read = [&] {
        const zke2e::Reply reply =
            session.Command(zk::cmdReadConfig, 0, zk::ReadConfigData(kDoutInitialState));
        EXPECT_EQ(reply.Status, 0) << session.Text(reply.Status);
        return zk::ConfigValueOf(reply.Data);
    };
    const auto write = [&](std::uint8_t value) {
        return session.Command(zk::cmdWriteConfig, 0, zk::WriteConfigData(kDoutInitialState, value))
            .Status;
    };
    const std::uint8_t original = read();

    EXPECT_EQ(write(static_cast<std::uint8_t>(original ^ 0xFF)), 0) << "the module acknowledges";
    EXPECT_EQ(read(), original) << "but kept the old value, and the read-back says so";
    EXPECT_EQ(session.Sim().ConfigByte(zke2e::kModule, kDoutInitialState), original);

    EXPECT_EQ(write(0x3C), 0);
    EXPECT_EQ(read(), 0x3C);
}

// On a line with a real line's timing the second answer comes character by
// character right behind the reply, not with it: the library must still hear
// it, as when two modules share an address.
struct PacedCase {
    zke2e::Interface Via;
    std::uint32_t Baud;
    friend void PrintTo(const PacedCase& c, std::ostream* out) {
        *out << c.Via.Name << "_" << c.Baud;
    }
};

zke2e::Interface SerialVia(const char* library, zk::InterfaceKind kind) {
    zke2e::Interface via;
    via.Name = library;
    via.Kind = kind;
    return via;
}

class SecondReplyOnAPacedLine : public testing::TestWithParam<PacedCase> {
protected:
    SecondReplyOnAPacedLine() : session(zke2e::PacedLineOptions(GetParam().Baud)) {}

    zke2e::SimulatorSession session;
};

TEST_P(SecondReplyOnAPacedLine, IsGarbledAndTheNextExchangeWorks) {
    ASSERT_TRUE(session.Running()) << session.StartError();
    ASSERT_EQ(session.Connect(GetParam().Via, 1000, GetParam().Baud), 0u);
    zksim::FaultPlan plan;
    zksim::FaultRule rule;
    rule.Fault = Fault::SecondReply;
    rule.AtExchange = 2;
    plan.Rules = {rule};
    session.Sim().SetFaults(plan);

    EXPECT_EQ(session.Command(zk::cmdIdentify, 0).Status, 0);
    const zke2e::Reply twice = session.Command(zk::cmdIdentify, 1);
    EXPECT_EQ(twice.Status, zkdrv::kGarbledReply) << session.Text(twice.Status);
    EXPECT_EQ(session.Text(twice.Status), "Nesrozumitelná odpověď");
    const zke2e::Reply after = session.Command(zk::cmdIdentify, 2);
    ASSERT_EQ(after.Status, 0) << session.Text(after.Status);
    EXPECT_EQ(Characters(after.Data), "1.03");
}

INSTANTIATE_TEST_SUITE_P(SerialLibraries, SecondReplyOnAPacedLine,
                         testing::Values(PacedCase{SerialVia("ZKCOM", zk::ikCom), 1200},
                                         PacedCase{SerialVia("ZKCOM", zk::ikCom), 9600},
                                         PacedCase{SerialVia("ZKMCOM", zk::ikModbusCom), 1200},
                                         PacedCase{SerialVia("ZKMCOM", zk::ikModbusCom), 9600}),
                         [](const auto& p) {
                             return p.param.Via.Name + "_" + std::to_string(p.param.Baud);
                         });

// The LAN converter's IPv6 path differs from IPv4 only in the address.
std::vector<Interface> FaultInterfaces() {
    std::vector<Interface> all;
    for (const Interface& via : zke2e::AllInterfaces())
        if (via.Name != "LanIPv6") all.push_back(via);
    return all;
}

INSTANTIATE_TEST_SUITE_P(AllInterfaces, InjectedFault,
                         testing::Combine(testing::ValuesIn(FaultInterfaces()),
                                          testing::ValuesIn(kFaults)),
                         [](const auto& p) {
                             return std::get<0>(p.param).Name + "_" + std::get<1>(p.param).Name;
                         });

INSTANTIATE_TEST_SUITE_P(AllInterfaces, RefusedWrite, testing::ValuesIn(FaultInterfaces()),
                         [](const auto& p) { return p.param.Name; });

}  // namespace
