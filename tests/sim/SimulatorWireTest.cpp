/*
 * Starts a simulator with three modules and checks what it does on each of its endpoints: IPv4 and
 * IPv6 UDP, named Unix datagram endpoints in the runtime folder, and the com1 serial link that
 * carries Trelbus-2 and Modbus RTU. The Fault helper arms one fault for the next exchange, and
 * each fault test checks how the fault looks on the wire. Several tests check that one endpoint
 * that is held up, or that never reads, does not delay the others. The file ends with the timing
 * of a paced serial line and the refusals of Simulator::Start.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "RuntimeFolderScope.h"
#include "WireClient.h"
#include "platform/RuntimeFolder.h"
#include "protocol/CommandSet.h"
#include "zksim/Simulator.h"

namespace zksim {
namespace {

using namespace std::chrono_literals;
using zksimtest::Bytes;
using zksimtest::DatagramClient;
using zksimtest::MakeFrame;
using zksimtest::SerialClient;

// An identify request to module 1 with argument 0, and the reply expected from it.
const zkwire::Frame kIdentify0 = MakeFrame(1, zk::cmdIdentify, 0);
const zkwire::Frame kIdentify0Reply{1, zk::cmdIdentify, 0, 0, 'Z', 'K', '-', '4'};

class SimulatorWire : public ::testing::Test {
protected:
    // Three modules: the default one at address 1, a ZK4412 at 7, and a ZK4410 at 8 that runs at a
    // different line speed. Tests read the UDP port that was actually bound back through
    // UdpPort().
    void SetUp() override {
        SimulatorOptions options;
        ModuleSpec second;
        second.Address = 7;
        second.Model = Model::ZK4412;
        ModuleSpec fast;
        fast.Address = 8;
        fast.Model = Model::ZK4410;
        fast.BaudCode = 6;  // 38400 Bd
        options.Modules = {ModuleSpec{}, second, fast};
        options.UdpPort = 0;
        std::string error;
        simulator = Simulator::Start(options, error);
        ASSERT_TRUE(simulator) << error;
    }

    // Endpoints appear as names in the runtime folder that the RuntimeFolderScope member provides.
    std::string Path(const std::string& name) const { return runtime.ZkFolder() + "/" + name; }
    DatagramClient Udp4() const {
        return DatagramClient::Udp("127.0.0.1", false, simulator->UdpPort());
    }
    // delayMs is how long a DelayedReply is held, as the delay tests show; the other faults pass
    // the default.
    void Fault(Fault fault, unsigned delayMs = 3000) {
        simulator->SetFaults({1, delayMs, {{fault, 0, 1, 0}}});  // the next exchange
    }
    // Polls every 5 ms and gives up after 20 s, returning false, so that a stuck simulator fails
    // the test instead of hanging it.
    bool WaitForExchanges(std::uint64_t count) const {
        const auto giveUp = std::chrono::steady_clock::now() + 20s;
        while (simulator->ExchangeCount() < count) {
            if (std::chrono::steady_clock::now() > giveUp) return false;
            std::this_thread::sleep_for(5ms);
        }
        return true;
    }

    zktest::RuntimeFolderScope runtime;
    std::unique_ptr<Simulator> simulator;
};

// Every endpoint must answer module 7's identify request with the request's own sequence, 0xBEEF.
// Each endpoint adds exactly one exchange to the count.
TEST_F(SimulatorWire, EveryDatagramEndpointAnswersWithTheRequestsSequence) {
    std::vector<std::pair<std::string, DatagramClient>> clients;
    clients.emplace_back("udp4", Udp4());
    clients.emplace_back("udp6", DatagramClient::Udp("::1", true, simulator->UdpPort()));
    for (const std::string& name :
         {zkplatform::IsaCardEndpointName(0x300), zkplatform::PciCardEndpointName(),
          zkplatform::UsbConverterEndpointName(), zkplatform::EuartEndpointName(0),
          zkplatform::EuartEndpointName(3)})
        clients.emplace_back(name, DatagramClient::Unix(Path(name)));
    for (auto& [name, client] : clients) {
        ASSERT_TRUE(client.Valid()) << name;
        client.Send(0xBEEF, MakeFrame(7, zk::cmdIdentify, 1));
        const auto bytes = client.Receive(2000);
        ASSERT_TRUE(bytes) << name;
        const auto datagram = zkwire::DecodeDatagram(*bytes);
        ASSERT_TRUE(datagram) << name;
        EXPECT_EQ(datagram->Sequence, 0xBEEF) << name;
        EXPECT_EQ(datagram->Frame, (zkwire::Frame{7, zk::cmdIdentify, 1, 0, '4', '1', '2', ' '}))
            << name;
    }
    EXPECT_EQ(simulator->ExchangeCount(), clients.size());
}

TEST_F(SimulatorWire, EndpointsAreListedAndPrivate) {
    // Eleven endpoints, although only EUARTs 0 and 3 are exercised elsewhere.
    const auto endpoints = simulator->Endpoints();
    // com1, UDP v4+v6, ISA, PCI, USB, four EUARTs, the control socket
    EXPECT_EQ(endpoints.size(), 1u + 2u + 7u + 1u);
    for (const std::string& name :
         {zkplatform::PciCardEndpointName(), std::string("control.sock")}) {
        // The PCI endpoint and the control socket must carry only the owner's read and write bits.
        const auto mode = std::filesystem::status(Path(name)).permissions();
        EXPECT_EQ(mode & std::filesystem::perms::all,
                  std::filesystem::perms::owner_read | std::filesystem::perms::owner_write)
            << name;
    }
    EXPECT_TRUE(std::filesystem::is_symlink(Path("com1")));
}

// A request to address 2, where no module sits, gets no reply and adds nothing to the count; the
// next valid request counts as one.
TEST_F(SimulatorWire, AbsentAddressGetsNoReplyAndIsNotCounted) {
    auto client = Udp4();
    EXPECT_FALSE(client.Exchange(MakeFrame(2, zk::cmdIdentify, 0), 200));
    EXPECT_EQ(simulator->ExchangeCount(), 0u);
    EXPECT_EQ(client.Exchange(kIdentify0), kIdentify0Reply);
    EXPECT_EQ(simulator->ExchangeCount(), 1u);
}

TEST_F(SimulatorWire, SerialLineSpeaksBothProtocols) {
    SerialClient line(Path("com1"), 9600);
    ASSERT_TRUE(line.Valid());
    line.Write(zksimtest::TrelbusRequest(kIdentify0));
    EXPECT_EQ(zkwire::DecodeSerialFrame(line.Read(10, 2000)), kIdentify0Reply);

    // The Modbus reply is 12 bytes plus its 2-byte CRC, 14 in all. It wraps a config read of byte
    // 63 from module 1.
    line.Write(zksimtest::ModbusRequest(1, MakeFrame(1, zk::cmdReadConfig, 0, 63, 63)));
    const Bytes expected =
        zkwire::AppendCrc(Bytes{1, 69, 0, 8, 1, zk::cmdReadConfig, 0, 0, 63, 63, 1, 1});
    EXPECT_EQ(line.Read(14, 2000), expected);

    // The slave address decides when the tunnelled address differs.
    line.Write(zksimtest::ModbusRequest(7, MakeFrame(1, zk::cmdReadConfig, 0, 63, 63)));
    // Byte 0 is the Modbus slave, byte 4 the wrapped frame's address, and byte 10 the config byte
    // 63 that was read. All three are 7, so module 7 answered.
    const Bytes fromSeven = line.Read(14, 2000);
    ASSERT_EQ(fromSeven.size(), 14u);
    EXPECT_EQ(fromSeven[0], 7);
    EXPECT_EQ(fromSeven[4], 7);
    EXPECT_EQ(fromSeven[10], 7);
}

// Module 8 stays silent at 9600 Bd and answers at 38400 Bd, where module 1 in turn stays silent.
// The block closes the first client before the second one opens.
TEST_F(SimulatorWire, SerialModuleAnswersOnlyAtItsOwnSpeed) {
    {
        SerialClient line(Path("com1"), 9600);
        line.Write(zksimtest::TrelbusRequest(MakeFrame(8, zk::cmdIdentify, 0)));
        EXPECT_TRUE(line.Read(10, 300).empty());
    }
    SerialClient line(Path("com1"), 38400);
    line.Write(zksimtest::TrelbusRequest(MakeFrame(8, zk::cmdIdentify, 0)));
    EXPECT_EQ(line.Read(10, 2000).size(), 10u);
    line.Write(zksimtest::TrelbusRequest(kIdentify0));
    EXPECT_TRUE(line.Read(10, 300).empty());
}

TEST_F(SimulatorWire, SerialLineResynchronisesAfterNoiseAndBadCrc) {
    SerialClient line(Path("com1"), 9600);
    // Three stray bytes, followed by a pause, must not stop the next good request from being
    // answered.
    line.Write(Bytes{0x13, 0x37, 0x00});
    std::this_thread::sleep_for(50ms);  // silence ends the partial frame
    line.Write(zksimtest::TrelbusRequest(kIdentify0));
    EXPECT_EQ(zkwire::DecodeSerialFrame(line.Read(10, 2000)), kIdentify0Reply);

    Bytes corrupt = zksimtest::TrelbusRequest(kIdentify0);
    // A single bit flipped in the request breaks its CRC, so the simulator drops the frame and
    // answers the next good one.
    corrupt[3] ^= 0x40;
    line.Write(corrupt);
    EXPECT_TRUE(line.Read(10, 200).empty());
    line.Write(zksimtest::TrelbusRequest(kIdentify0));
    EXPECT_EQ(zkwire::DecodeSerialFrame(line.Read(10, 2000)), kIdentify0Reply);
}

// The first client closes at the end of the block, and a new client must still be answered on the
// same line.
TEST_F(SimulatorWire, SerialClientClosingDoesNotHangUpTheLine) {
    {
        SerialClient first(Path("com1"), 9600);
        first.Write(zksimtest::TrelbusRequest(kIdentify0));
        EXPECT_EQ(first.Read(10, 2000).size(), 10u);
    }
    SerialClient second(Path("com1"), 9600);
    second.Write(zksimtest::TrelbusRequest(kIdentify0));
    EXPECT_EQ(second.Read(10, 2000).size(), 10u);
}

// --- One fault of each kind, seen on the wire -----------------------------------

TEST_F(SimulatorWire, NoReplyFault) {
    // The dropped exchange still counts, so two requests count as 2.
    auto client = Udp4();
    Fault(Fault::NoReply);
    EXPECT_FALSE(client.Exchange(kIdentify0, 300));
    EXPECT_EQ(client.Exchange(kIdentify0), kIdentify0Reply);
    EXPECT_EQ(simulator->ExchangeCount(), 2u);
}

// The first reply is held for 600 ms. A second request sent during the hold is answered promptly
// with sequence 2. The held reply then arrives at least 550 ms after it was sent, still carrying
// sequence 1.
TEST_F(SimulatorWire, DelayedReplyComesLateWithoutHoldingTheBus) {
    auto client = Udp4();
    Fault(Fault::DelayedReply, 600);
    const auto sent = std::chrono::steady_clock::now();
    client.Send(1, kIdentify0);
    EXPECT_FALSE(client.Receive(150));
    client.Send(2, MakeFrame(1, zk::cmdIdentify, 2));
    const auto prompt = client.Receive(400);
    ASSERT_TRUE(prompt);
    EXPECT_EQ(zkwire::DecodeDatagram(*prompt)->Sequence, 2);
    const auto late = client.Receive(3000);
    ASSERT_TRUE(late);
    EXPECT_GE(std::chrono::steady_clock::now() - sent, 550ms);
    const auto datagram = zkwire::DecodeDatagram(*late);
    ASSERT_TRUE(datagram);
    EXPECT_EQ(datagram->Sequence, 1);
    EXPECT_EQ(datagram->Frame, kIdentify0Reply);
}

// Only the CRC is wrong: the first 8 bytes equal the normal reply.
TEST_F(SimulatorWire, BadCrcFaultOnTheSerialLine) {
    SerialClient line(Path("com1"), 9600);
    Fault(Fault::BadCrc);
    line.Write(zksimtest::TrelbusRequest(kIdentify0));
    const Bytes reply = line.Read(10, 2000);
    ASSERT_EQ(reply.size(), 10u);
    EXPECT_FALSE(zkwire::CrcMatches(reply));
    EXPECT_TRUE(std::equal(kIdentify0Reply.begin(), kIdentify0Reply.end(), reply.begin()));
}

// A truncated Modbus reply: only 7 bytes arrive before 200 ms of quiet, instead of the 14 a full
// reply has.
TEST_F(SimulatorWire, TruncatedModbusReply) {
    SerialClient line(Path("com1"), 9600);
    Fault(Fault::TruncatedFrame);
    line.Write(zksimtest::ModbusRequest(1, kIdentify0));
    EXPECT_EQ(line.ReadUntilQuiet(200).size(), 7u);
}

TEST_F(SimulatorWire, GarbageDatagramHasTheWrongSize) {
    auto client = Udp4();
    Fault(Fault::Garbage);
    client.Send(5, kIdentify0);
    const auto reply = client.Receive(2000);
    ASSERT_TRUE(reply);
    EXPECT_NE(reply->size(), zkwire::kDatagramSize);
}

// The reply claims address 2 both as the slave and inside the wrapped frame, yet its CRC matches,
// so only the address is at fault.
TEST_F(SimulatorWire, WrongAddressModbusReplyIsWellFormed) {
    SerialClient line(Path("com1"), 9600);
    Fault(Fault::WrongAddress);
    line.Write(zksimtest::ModbusRequest(1, kIdentify0));
    const Bytes reply = line.Read(14, 2000);
    ASSERT_EQ(reply.size(), 14u);
    EXPECT_TRUE(zkwire::CrcMatches(reply));
    EXPECT_EQ(reply[0], 2);
    EXPECT_EQ(reply[4], 2);
}

// The first exchange supplies a previous reply. The duplicate arrives first with that reply's
// frame and an old sequence, and the real answer follows with sequence 500.
TEST_F(SimulatorWire, LateDuplicateDatagramKeepsItsOldSequence) {
    auto client = Udp4();
    ASSERT_TRUE(client.Exchange(kIdentify0));
    Fault(Fault::LateDuplicate);
    client.Send(500, MakeFrame(1, zk::cmdIdentify, 2));
    const auto first = client.Receive(2000);
    const auto second = client.Receive(2000);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(zkwire::DecodeDatagram(*first)->Frame, kIdentify0Reply);
    EXPECT_NE(zkwire::DecodeDatagram(*first)->Sequence, 500);
    EXPECT_EQ(zkwire::DecodeDatagram(*second)->Sequence, 500);
}

// On the serial line, the duplicate's 10 bytes come ahead of the new reply's 10 bytes in one
// stream.
TEST_F(SimulatorWire, LateDuplicateOnTheSerialLineComesFirstInTheStream) {
    SerialClient line(Path("com1"), 9600);
    line.Write(zksimtest::TrelbusRequest(kIdentify0));
    const Bytes previous = line.Read(10, 2000);
    Fault(Fault::LateDuplicate);
    line.Write(zksimtest::TrelbusRequest(MakeFrame(1, zk::cmdIdentify, 2)));
    const Bytes stream = line.Read(20, 2000);
    ASSERT_EQ(stream.size(), 20u);
    EXPECT_EQ(Bytes(stream.begin(), stream.begin() + 10), previous);
    EXPECT_EQ(zkwire::DecodeSerialFrame(std::span(stream).subspan(10)),
              (zkwire::Frame{1, zk::cmdIdentify, 2, 0, '1', '.', '0', '3'}));
}

// A refused write is still echoed back unchanged, yet byte 40 reads 255, both over the card and in
// ConfigByte. The fault covers one exchange only, so the next identical write stores 0x0F.
TEST_F(SimulatorWire, RefusedConfigWriteShowsInTheReadBack) {
    auto card = DatagramClient::Unix(Path(zkplatform::PciCardEndpointName()));
    Fault(Fault::RefuseConfigWrite);
    const auto write = MakeFrame(1, zk::cmdWriteConfig, 0, 40, 40, 0x0F, 0x0F);
    EXPECT_EQ(card.Exchange(write), write);
    const auto readBack = card.Exchange(MakeFrame(1, zk::cmdReadConfig, 0, 40, 40));
    ASSERT_TRUE(readBack);
    EXPECT_EQ((*readBack)[6], 255);
    EXPECT_EQ(simulator->ConfigByte(1, 40), 255);
    EXPECT_EQ(card.Exchange(write), write);  // the next write is stored
    EXPECT_EQ(simulator->ConfigByte(1, 40), 0x0F);
}

// The skew is set before the signal and survives a signal change: 4.5 V gives 4500 * 1.01 - 3 =
// 4542, and 0 V gives -3. Input 12, and a module at address 2 where none exists, are refused.
TEST_F(SimulatorWire, AnalogSignalChangesWhileRunning) {
    auto client = Udp4();
    const auto uncalibrated = [&client](std::uint8_t address) {
        const auto reply =
            client.Exchange(MakeFrame(address, zk::cmdRead, zk::regAinUncalibratedValue + 2));
        EXPECT_TRUE(reply);
        return reply ? zk::ScaledValueOf({0, (*reply)[4], (*reply)[5], (*reply)[6], (*reply)[7]})
                     : 0.0;
    };
    // AIN2 of the ZK-4411 measures +/- 10 V: counts of 1 mV.
    EXPECT_TRUE(simulator->SetInputSkew(1, 2, {1.01, -3}));
    EXPECT_TRUE(simulator->SetAnalogSignal(1, 2, {SignalShape::Constant, 4.5}));
    EXPECT_DOUBLE_EQ(uncalibrated(1), 4542.0);
    EXPECT_TRUE(simulator->SetAnalogSignal(1, 2, {SignalShape::Constant, 0.0}));
    EXPECT_DOUBLE_EQ(uncalibrated(1), -3.0) << "the skew stays with the input";
    // The module at 7 is untouched.
    EXPECT_NE(uncalibrated(7), -3.0);

    EXPECT_FALSE(simulator->SetAnalogSignal(1, 12, {}));
    EXPECT_FALSE(simulator->SetAnalogSignal(2, 0, {}));
    EXPECT_FALSE(simulator->SetInputSkew(1, 12, {}));
    EXPECT_FALSE(simulator->SetInputSkew(2, 0, {}));
}

TEST_F(SimulatorWire, ModbusExceptionReply) {
    SerialClient line(Path("com1"), 9600);
    Fault(Fault::ModbusException);
    line.Write(zksimtest::ModbusRequest(1, kIdentify0));
    // The exception reply carries the normal reply's function code (69) with its high bit set, as
    // Modbus RTU marks an exception, followed by code 4 and the CRC.
    EXPECT_EQ(line.ReadUntilQuiet(200), zkwire::AppendCrc(Bytes{1, 0xC5, 4}));
}

// --- One loop serves every endpoint: nothing on one holds up the others ---------

TEST_F(SimulatorWire, SerialClientThatNeverReadsHoldsUpNothing) {
    // 5000 requests are written back to back, and the client reads none of the replies. Every
    // request must still be counted, UDP must still be answered, and after DiscardInput the line
    // must answer again.
    SerialClient line(Path("com1"), 9600);
    // Back to back, every request counts; far more replies than the line
    // buffers: the rest must be dropped, not waited for.
    constexpr std::uint64_t kRequests = 5000;
    Bytes flood;
    for (std::uint64_t i = 0; i < kRequests; ++i) {
        const Bytes request = zksimtest::TrelbusRequest(kIdentify0);
        flood.insert(flood.end(), request.begin(), request.end());
    }
    ASSERT_TRUE(line.WriteAll(flood, 10000));
    ASSERT_TRUE(WaitForExchanges(kRequests)) << simulator->ExchangeCount();

    EXPECT_EQ(Udp4().Exchange(kIdentify0), kIdentify0Reply);
    line.DiscardInput();
    line.Write(zksimtest::TrelbusRequest(kIdentify0));
    EXPECT_EQ(zkwire::DecodeSerialFrame(line.Read(10, 2000)), kIdentify0Reply);
}

// The serial reply is held for 1.5 s. Waiting for the first exchange makes sure the serial request
// reaches the simulator before the UDP one. UDP must be answered within 1 s, while the serial
// reply arrives no sooner than 1.4 s after it was sent.
TEST_F(SimulatorWire, HeldReplyOnTheLineDoesNotHoldUpOtherEndpoints) {
    SerialClient line(Path("com1"), 9600);
    Fault(Fault::DelayedReply, 1500);
    const auto sent = std::chrono::steady_clock::now();
    line.Write(zksimtest::TrelbusRequest(kIdentify0));
    ASSERT_TRUE(WaitForExchanges(1));  // the held one, before the datagram
    EXPECT_EQ(Udp4().Exchange(kIdentify0, 1000), kIdentify0Reply);
    const Bytes late = line.Read(10, 5000);
    EXPECT_GE(std::chrono::steady_clock::now() - sent, 1400ms);
    EXPECT_EQ(zkwire::DecodeSerialFrame(late), kIdentify0Reply);
}

// Stopping twice must be harmless, and the runtime folder must end up empty.
TEST_F(SimulatorWire, StopRemovesLinksAndSockets) {
    EXPECT_FALSE(std::filesystem::is_empty(runtime.ZkFolder()));
    simulator->Stop();
    simulator->Stop();
    EXPECT_TRUE(std::filesystem::is_empty(runtime.ZkFolder()));
}

// --- A paced line keeps a real line's timing ---------------------------------------

TEST(PacedSerialLine, RequestAndReplyTakeTheirCharactersAtTheLinesSpeed) {
    zktest::RuntimeFolderScope runtime;
    SimulatorOptions options;
    options.Modules[0].BaudCode = 2;  // 2400 Bd
    options.Udp = false;
    options.Cards = false;
    // A single paced line with default settings, and no UDP or card endpoints.
    options.PacedLines = {PacedLine{}};
    std::string error;
    const auto simulator = Simulator::Start(options, error);
    ASSERT_TRUE(simulator) << error;
    // The client sets 1 stop bit; with the parity bit a character has 11 bits.
    constexpr auto kChar = std::chrono::duration<double, std::milli>(11.0 / 2400 * 1000);
    constexpr double kTurnaround = kDefaultTurnaroundCharacters;
    struct Case {
        const char* Protocol;
        Bytes Request;
        double Silence;  // characters the module waits after the request
    };
    const Case cases[] = {
        {"Trelbus-2", zksimtest::TrelbusRequest(kIdentify0), 0},
        {"Modbus RTU", zksimtest::ModbusRequest(1, kIdentify0), 3.5},
    };
    SerialClient line(runtime.ZkFolder() + "/com1", 2400);
    for (const Case& c : cases) {
        const double size = static_cast<double>(c.Request.size());
        const auto sent = std::chrono::steady_clock::now();
        line.Write(c.Request);
        const Bytes first = line.Read(1, 2000);
        const auto firstAt = std::chrono::steady_clock::now() - sent;
        const Bytes rest = line.Read(c.Request.size() - 1, 2000);
        const auto lastAt = std::chrono::steady_clock::now() - sent;
        ASSERT_EQ(first.size() + rest.size(), c.Request.size()) << c.Protocol;
        // Never sooner than the line allows; later only by the scheduler's delay.
        const auto firstDue = kChar * (size + c.Silence + kTurnaround + 1);
        const auto lastDue = kChar * (2 * size + c.Silence + kTurnaround);
        EXPECT_GE(firstAt, firstDue) << c.Protocol;
        EXPECT_LT(firstAt, firstDue + 50ms) << c.Protocol;
        EXPECT_GE(lastAt, lastDue) << c.Protocol;
        EXPECT_LT(lastAt, lastDue + 50ms) << c.Protocol;
        std::this_thread::sleep_for(kChar * 4);  // the silence that ends the reply
    }

    // A client at 9600 Bd on the 2400 Bd line gets no reply.
    SerialClient fast(runtime.ZkFolder() + "/com1", 9600);
    fast.Write(zksimtest::TrelbusRequest(kIdentify0));
    EXPECT_TRUE(fast.Read(10, 300).empty()) << "not the module's speed";
}

// Three refusals: a runtime folder that others can write to, two modules on the same default
// address, and a paced line on COM port 2, which these default options do not serve.
TEST(SimulatorStart, RefusesAnUnsafeRuntimeFolderAndBadOptions) {
    zktest::RuntimeFolderScope runtime;
    std::filesystem::create_directory(runtime.ZkFolder());
    std::filesystem::permissions(runtime.ZkFolder(), std::filesystem::perms::others_write,
                                 std::filesystem::perm_options::add);
    SimulatorOptions options;
    options.Udp = false;
    std::string error;
    EXPECT_FALSE(Simulator::Start(options, error));
    EXPECT_NE(error.find("writable"), std::string::npos) << error;

    SimulatorOptions twice;
    twice.Modules = {ModuleSpec{}, ModuleSpec{}};
    EXPECT_FALSE(Simulator::Start(twice, error));
    EXPECT_NE(error.find("two modules"), std::string::npos) << error;

    SimulatorOptions pacedElsewhere;
    PacedLine com2;
    com2.ComPort = 2;
    pacedElsewhere.PacedLines = {com2};
    EXPECT_FALSE(Simulator::Start(pacedElsewhere, error));
    EXPECT_NE(error.find("not served"), std::string::npos) << error;
}

}  // namespace
}  // namespace zksim
