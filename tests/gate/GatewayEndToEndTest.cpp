// zkgate end to end: the program, the real driver libraries, the module
// simulator and a real Mosquitto with a password file and an ACL.
#include <gtest/gtest.h>
#include <signal.h>

#include <map>
#include <set>
#include <thread>

#include "GatewayRun.h"
#include "comm/BusLine.h"
#include "protocol/CommandSet.h"

namespace zktest {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

// A payload without "code" reads as -1, so it never counts as success.
const auto kOk = [](const json& j) { return j.value("code", -1) == 0; };
// A failed reading carries an explicit null value; a missing "value" key does not count.
const auto kFailed = [](const json& j) { return j.contains("value") && j["value"].is_null(); };
const auto kOnline = [](const json& j) { return j.value("online", false); };
// Unlike kOnline, an absent "online" key is not taken as offline. The key must be present and
// false.
const auto kOffline = [](const json& j) {
    return j.contains("online") && !j["online"].get<bool>();
};

// The modules' own registers, read past the gateway.
class DirectLine {
public:
    // Opens its own LAN-converter line to the simulator on localhost, so the tests can compare
    // what the gateway publishes with what the module registers hold. Opened() reports whether the
    // line came up.
    explicit DirectLine(std::uint16_t port) {
        zk::TData lan;
        lan.InterfaceType = zk::ikLanConverter;
        lan.IpAddress = "127.0.0.1";
        lan.UdpPort = port;
        opened_ = line_.Open(lan, {}).Ok();
    }
    bool Opened() const { return opened_; }
    // Sends a read of one register to one module. A failed exchange is only recorded as a test
    // failure, and its data is still returned.
    zk::FrameData Read(std::uint8_t address, std::uint8_t reg) {
        const zk::ModuleReply reply = line_.Exchange(address, zk::cmdRead, reg, {});
        EXPECT_TRUE(reply.Ok()) << reply.Text;
        return reply.Data;
    }
    void Write(std::uint8_t address, std::uint8_t reg, const zk::FrameData& value) {
        const zk::ModuleReply reply = line_.Exchange(address, zk::cmdWrite, reg, value);
        EXPECT_TRUE(reply.Ok()) << reply.Text;
    }

private:
    zk::BusLine line_;
    bool opened_ = false;
};

TEST(GatewayProgram, HelpWithoutADisplayOrABroker) {
    // Empty display variables and no broker show that --help needs neither a display nor a broker.
    ProgramChild zkgate(ZKGATE_PROGRAM, {"--help"}, {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}});
    zkgate.WaitForLine("(konec)", 5000);  // reads up to the end of the output
    EXPECT_EQ(zkgate.Wait(5000), 0);
    EXPECT_NE(zkgate.Output().find("Použití: zkgate [VOLBY]"), std::string::npos)
        << zkgate.Output();
}

class Gateway : public GatewayRun {
protected:
    // A default-built module plus a second one at address 2, for tests that need two modules on
    // one line.
    static zksim::SimulatorOptions TwoModules() {
        zksim::SimulatorOptions options;
        zksim::ModuleSpec two;
        two.Address = 2;
        options.Modules = {zksim::ModuleSpec{}, two};
        return options;
    }
};

TEST_F(Gateway, EveryPublishedValueIsTheModules) {
    zksim::SimulatorOptions options;
    zksim::ModuleSpec one;  // ZK-4411: AIN6-11 measure current
    one.Address = 1;
    // Bits 0 and 31 are set on the terminals, so the published pattern after negation is
    // ~0x80000001 = 0x7FFFFFFE.
    one.DigitalInputs = 0x80000001u;
    one.Analog.resize(12);
    one.Analog[0].Level = 1.25;
    one.Analog[5].Level = -3.5;
    one.Analog[6].Level = 12.5;
    one.Analog[11].Level = 4.0;
    one.Skew.assign(12, zksim::InputSkew{});  // calibrated: reads what is applied
    zksim::ModuleSpec two;
    two.Address = 2;
    two.Model = zk::ModuleModel::ZK4410;
    two.Analog.resize(1);
    two.Analog[0].Level = 7.75;
    two.Skew.assign(1, zksim::InputSkew{});
    options.Modules = {one, two};
    ASSERT_TRUE(StartSimulator(options));
    DirectLine direct(SimulatorPort());
    ASSERT_TRUE(direct.Opened());
    direct.Write(1, zk::regCounter0, zk::Unsigned32Data(123456));
    // 0xFFFFFFFF is the largest 32-bit count. It must come out as 4294967295, not as a negative
    // number.
    direct.Write(1, zk::regCounter1, zk::Unsigned32Data(0xFFFFFFFFu));

    auto reader = Subscriber();
    auto discovery = Subscriber("homeassistant/#", "home-assistant");
    auto gateway =
        StartGateway(Configuration(LanBus("line1", R"(
  [[bus.module]]
  address = 1
  ain = { period_ms = 100, inputs = [0, 5, 6, 11] }
  din = { period_ms = 100 }
  cnt = { period_ms = 100 }
  status = { period_ms = 100 }

  [[bus.module]]
  address = 2
  ain = { period_ms = 100, inputs = [0] }
)"),
                                   "gw", "gw", kGatewayPassword, "home_assistant = true\n"));

    struct Expected {
        std::string Topic;
        std::uint8_t Address;
        std::uint8_t Reg;
        double Level;  // what the simulator feeds in
        const char* Unit;
    };
    const Expected analog[] = {{"zk/gw/line1/1/ain/0", 1, 0, 1.25, "V"},
                               {"zk/gw/line1/1/ain/5", 1, 5, -3.5, "V"},
                               {"zk/gw/line1/1/ain/6", 1, 6, 12.5, "mA"},
                               {"zk/gw/line1/1/ain/11", 1, 11, 4.0, "mA"},
                               {"zk/gw/line1/2/ain/0", 2, 0, 7.75, "V"}};
    for (const Expected& e : analog) {
        const auto published = reader->WaitFor(e.Topic, kOk, 10s);
        ASSERT_TRUE(published) << e.Topic;
        const json value = published->Json();
        const zk::FrameData reply = direct.Read(e.Address, e.Reg);
        // For current inputs, the published value is the register's scaled value times 1000, so
        // both sides are compared in mA.
        const double module = zk::ScaledValueOf(reply) * (std::string(e.Unit) == "mA" ? 1000 : 1);
        // The gateway must publish exactly what the register holds. The looser check on the next
        // line compares it with the level the simulator applies.
        EXPECT_NEAR(value["value"].get<double>(), module, 1e-9) << e.Topic;
        EXPECT_NEAR(value["value"].get<double>(), e.Level, 0.002) << e.Topic;
        EXPECT_EQ(value["unit"], e.Unit) << e.Topic;
        EXPECT_EQ(value["text"], "V pořádku");
    }
    const auto din = reader->WaitFor("zk/gw/line1/1/din", kOk, 5s);
    ASSERT_TRUE(din);
    // The terminals' pattern through the module's input negation (all, as delivered).
    EXPECT_EQ(din->Json()["value"], zk::BitMap32Of(direct.Read(1, zk::regDigitalIo)));
    EXPECT_EQ(din->Json()["value"], ~0x80000001u);
    const auto status = reader->WaitFor("zk/gw/line1/1/status", kOk, 5s);
    ASSERT_TRUE(status);
    // 0x30 is bits 4 and 5, which are published by name as PWR and RST.
    EXPECT_EQ(status->Json()["value"], 0x30u);
    EXPECT_EQ(status->Json()["bits"], json::array({"PWR", "RST"}));
    const auto cnt0 = reader->WaitFor("zk/gw/line1/1/cnt/0", kOk, 5s);
    const auto cnt1 = reader->WaitFor("zk/gw/line1/1/cnt/1", kOk, 5s);
    ASSERT_TRUE(cnt0 && cnt1);
    EXPECT_EQ(cnt0->Json()["value"], 123456u);
    EXPECT_EQ(cnt1->Json()["value"], 4294967295u);
    EXPECT_EQ(cnt1->Json()["running"], false);

    // Home Assistant finds each value with its unit, and the gateway's and
    // module's online states for its availability.
    const auto any = [](const json&) { return true; };
    // Discovery topics are named from the gateway id, bus id, module address and value, as in
    // zkgate_gw_line1_1_ain6.
    const auto current =
        discovery->WaitFor("homeassistant/sensor/zkgate_gw_line1_1_ain6/config", any, 5s);
    ASSERT_TRUE(current);
    EXPECT_EQ(current->Json()["state_topic"], "zk/gw/line1/1/ain/6");
    EXPECT_EQ(current->Json()["unit_of_measurement"], "mA");
    EXPECT_EQ(current->Json()["availability"][1]["topic"], "zk/gw/line1/1/online");
    const auto voltage =
        discovery->WaitFor("homeassistant/sensor/zkgate_gw_line1_2_ain0/config", any, 5s);
    ASSERT_TRUE(voltage);
    EXPECT_EQ(voltage->Json()["unit_of_measurement"], "V");
    EXPECT_TRUE(discovery->WaitFor("homeassistant/sensor/zkgate_gw_line1_1_cnt1/config", any, 5s));

    const auto online = reader->WaitFor("zk/gw/line1/2/online", kOnline, 5s);
    ASSERT_TRUE(online);
    EXPECT_TRUE(online->Retained || online->Json()["model"] == "ZK-4410");
    EXPECT_EQ(online->Json()["model"], "ZK-4410");
    EXPECT_TRUE(reader->WaitFor("zk/gw/online", kOnline, 5s));

    std::string log;
    // Terminate stops the gateway, returns its exit code and fills log with its output.
    EXPECT_EQ(Terminate(*gateway, log), 0) << log;
    // Offline on the way out: the gateway and each module it polled.
    EXPECT_TRUE(reader->WaitFor("zk/gw/online", kOffline, 5s));
    const auto released = reader->WaitFor("zk/gw/line1/1/online", kOffline, 5s);
    ASSERT_TRUE(released);
    EXPECT_EQ(released->Json()["text"], "brána ukončena");
    // The password must not appear anywhere in the gateway's log.
    EXPECT_EQ(log.find(kGatewayPassword), std::string::npos) << log;
    // It said goodbye: what stays on its online topic is its stop, not its last will.
    std::this_thread::sleep_for(200ms);
    auto later = Subscriber("zk/gw/online", "later");
    const auto state = later->WaitFor("zk/gw/online", kOffline, 5s);
    ASSERT_TRUE(state);
    EXPECT_TRUE(state->Json().contains("time")) << state->Payload;
    // A payload with a time and without an instance is how the test tells the stop message apart
    // from the last will.
    EXPECT_FALSE(state->Json().contains("instance")) << state->Payload;
}

// With a reading published once a minute at most, every change between a
// value and a failure still goes out at once.
TEST_F(Gateway, AModuleThatStopsAnsweringIsPublishedFailedAndOfflineAndComesBack) {
    ASSERT_TRUE(StartSimulator());
    auto reader = Subscriber();
    auto gateway = StartGateway(
        Configuration(LanBus("line1", R"(
  [[bus.module]]
  address = 1
  din = { period_ms = 20, publish_ms = 60000 }
)",
                             "offline_after = 2\nretry_min_ms = 100\nretry_max_ms = 200\n")));
    ASSERT_TRUE(reader->WaitFor("zk/gw/line1/1/din", kOk, 10s));
    std::this_thread::sleep_for(500ms);
    // About 25 polls of an unchanged value in 500 ms produce only one message, because of
    // publish_ms = 60000.
    EXPECT_EQ(reader->On("zk/gw/line1/1/din").size(), 1u);

    StopSimulator();
    // Messages are counted here so that the waits below only look at what arrived after the stop.
    const std::size_t stopped = reader->Count();
    // The first failure is published at once, without waiting for the one-minute publish interval.
    const auto failure = reader->WaitFor("zk/gw/line1/1/din", kFailed, 5s, stopped);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->Json()["code"], 1);
    EXPECT_EQ(failure->Json()["text"], "Vypršel časový limit odpovědi");
    const auto offline = reader->WaitFor("zk/gw/line1/1/online", kOffline, 5s, stopped);
    ASSERT_TRUE(offline);
    EXPECT_EQ(offline->Json()["code"], 1);

    ASSERT_TRUE(StartSimulator());
    const std::size_t restarted = reader->Count();
    EXPECT_TRUE(reader->WaitFor("zk/gw/line1/1/online", kOnline, 10s, restarted));
    EXPECT_TRUE(reader->WaitFor("zk/gw/line1/1/din", kOk, 5s, restarted));

    std::string log;
    EXPECT_EQ(Terminate(*gateway, log), 0);
    EXPECT_NE(log.find("modul 1 na sběrnici \"line1\" neodpovídá: Vypršel časový limit odpovědi"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("opět odpovídá"), std::string::npos) << log;
}

TEST_F(Gateway, ABrokerRestartLosesNothingButTheCountedOverflowAndKeepsTheOrder) {
    ASSERT_TRUE(StartSimulator());
    // A persistent session: the broker keeps the reader's messages across its restart.
    auto reader = Subscriber("zk/#", "historian", true);
    auto gateway = StartGateway(Configuration(LanBus("line1", R"(
  [[bus.module]]
  address = 1
  din = { period_ms = 20 }
)"),
                                              "gw", "gw", kGatewayPassword, "buffer = 20\n"));
    // Waits until more than ten readings have been sequenced, so that the sequence is well under
    // way before the broker goes down.
    ASSERT_TRUE(reader->WaitFor(
        "zk/gw/line1/1/din", [](const json& j) { return j["seq"] > 10; }, 10s));

    broker->Stop();
    std::this_thread::sleep_for(1500ms);  // ~75 readings for 20 places
    ASSERT_TRUE(broker->Start());
    // The gateway reports how many readings it could not keep in its 20-place buffer.
    const auto dropped = reader->WaitFor(
        "zk/gw/dropped", [](const json& j) { return j["dropped"] > 0; }, 10s);
    ASSERT_TRUE(dropped);
    // Drained, and polling on.
    const std::size_t back = reader->Count();
    // Waiting for a reading at least 30 messages past the restart shows that the buffer has been
    // sent and polling goes on.
    ASSERT_TRUE(reader->WaitFor("zk/gw/line1/1/din", kOk, 5s, back + 30));

    std::string log;
    EXPECT_EQ(Terminate(*gateway, log), 0) << log;
    ASSERT_TRUE(reader->WaitFor("zk/gw/online", kOffline, 5s, back));

    std::uint64_t last = 0;
    std::set<std::uint64_t> seen;
    // A message that is not JSON, or that carries no seq, is skipped.
    for (const Received& m : reader->Messages()) {
        const json j = m.Json();
        if (j.is_discarded() || !j.contains("seq")) continue;
        const std::uint64_t seq = j["seq"];
        // Only the first copy of each seq is checked, and retained copies are left out, because
        // either can arrive out of order. Every other seq must be larger than the one before it.
        if (seen.insert(seq).second && !m.Retained) {
            EXPECT_GT(seq, last) << m.Topic << " " << m.Payload;
            last = seq;
        }
    }
    // Missing readings are the gaps in the span of seen seqs. For example, seqs 1 to 100 with 60
    // of them seen give 100 - 1 + 1 - 60 = 40.
    const std::uint64_t missing = *seen.rbegin() - *seen.begin() + 1 - seen.size();
    std::uint64_t count = 0;
    // The last dropped report carries the running total.
    for (const Received& m : reader->On("zk/gw/dropped")) count = m.Json()["dropped"];
    EXPECT_EQ(*seen.begin(), 1u);
    EXPECT_GT(missing, 30u);
    // Every gap in the sequence must be one that the gateway counted as dropped.
    EXPECT_EQ(missing, count);
}

TEST_F(Gateway, ACommandOnTheListIsCarriedOutAndReadBackAndOneOffItIsRefused) {
    ASSERT_TRUE(StartSimulator(TwoModules()));
    DirectLine direct(SimulatorPort());
    direct.Write(1, zk::regCounter1, zk::Unsigned32Data(55));

    auto reader = Subscriber();
    MqttTestClient operatorClient(broker->Port(), "operator", kOperatorPassword, "operator");
    ASSERT_TRUE(operatorClient.Connected());
    // The list allows outputs 0 and 1 and counter 0 on module 1 only. Module 2 is on the bus but
    // not on the list.
    auto gateway = StartGateway(Configuration(
        "[commands]\nenabled = true\nallow = [ { bus = \"line1\", address = 1, dout = [0, 1], "
        "cnt = [0] } ]\n\n" +
        LanBus("line1",
               "  [[bus.module]]\n  address = 1\n  din = { period_ms = 500 }\n"
               "  [[bus.module]]\n  address = 2\n")));
    ASSERT_TRUE(reader->WaitFor("zk/gw/line1/2/online", kOnline, 10s));
    ASSERT_TRUE(reader->WaitFor("zk/gw/line1/1/online", kOnline, 10s));

    const auto reply = [&](const std::string& id) {
        return reader->WaitFor(
            "zk/gw/line1/1/reply", [&](const json& j) { return j["id"] == id; }, 5s);
    };
    const auto replyOf2 = [&](const std::string& id) {
        return reader->WaitFor(
            "zk/gw/line1/2/reply", [&](const json& j) { return j["id"] == id; }, 5s);
    };
    // Output values may be given as true or as 1. Both outputs set gives 0x3.
    operatorClient.Publish("zk/gw/line1/1/cmd/dout", R"({"id":"d1","outputs":{"0":true,"1":1}})");
    auto d1 = reply("d1");
    ASSERT_TRUE(d1);
    EXPECT_EQ(d1->Json()["outcome"], "done") << d1->Payload;
    EXPECT_EQ(Sim().DigitalOutputs(1), 0x3u);
    const auto dout = reader->WaitFor("zk/gw/line1/1/dout", kOk, 5s);
    ASSERT_TRUE(dout);
    EXPECT_EQ(dout->Json()["value"], 3);

    operatorClient.Publish("zk/gw/line1/1/cmd/cnt/0",
                           R"({"id":"c1","action":"preset","value":777})");
    auto c1 = reply("c1");
    ASSERT_TRUE(c1);
    EXPECT_EQ(c1->Json()["outcome"], "done") << c1->Payload;
    // The reply carries the counter as read back from the module after the preset.
    EXPECT_EQ(c1->Json()["readBack"], json({{"value", 777}, {"running", false}}));
    EXPECT_EQ(zk::Unsigned32Of(direct.Read(1, zk::regCounter0)), 777u);

    // Output 5 is not allowed, so the whole command is refused. Output 1 stays on, as the check on
    // 0x3 below shows.
    operatorClient.Publish("zk/gw/line1/1/cmd/dout",
                           R"({"id":"d2","outputs":{"1":false,"5":true}})");
    operatorClient.Publish("zk/gw/line1/1/cmd/cnt/1", R"({"id":"c2","action":"clear"})");
    operatorClient.Publish("zk/gw/line1/2/cmd/dout", R"({"id":"d3","outputs":{"0":true}})");
    for (const auto& refused : {reply("d2"), reply("c2"), replyOf2("d3")}) {
        ASSERT_TRUE(refused);
        EXPECT_EQ(refused->Json()["outcome"], "refused") << refused->Payload;
    }
    // None of the three refused commands changed the module: the outputs are unchanged and counter
    // 1 still holds the 55 written directly.
    EXPECT_EQ(Sim().DigitalOutputs(1), 0x3u);
    EXPECT_EQ(Sim().DigitalOutputs(2), 0x0u);
    EXPECT_EQ(zk::Unsigned32Of(direct.Read(1, zk::regCounter1)), 55u);

    std::string log;
    EXPECT_EQ(Terminate(*gateway, log), 0);
    EXPECT_NE(log.find("příkaz \"d2\" na zk/gw/line1/1/cmd/dout odmítnut: DOUT5"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("příkaz \"c2\" na zk/gw/line1/1/cmd/cnt/1 odmítnut: CNT1"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("příkaz \"c1\""), std::string::npos) << log;
}

TEST_F(Gateway, AWrongPasswordIsRefusedWithAClearLineThatDoesNotShowIt) {
    ASSERT_TRUE(StartSimulator());
    const std::string wrong = "wrong-Secret-9931";
    auto gateway = StartGateway(Configuration(
        LanBus("line1", "  [[bus.module]]\n  address = 1\n  din = { period_ms = 100 }\n"), "gw",
        "gw", wrong));
    EXPECT_TRUE(gateway->WaitForErrorText("odmítl přihlášení", 10000));
    std::string log;
    EXPECT_EQ(Terminate(*gateway, log), 0);
    EXPECT_NE(
        log.find("broker 127.0.0.1:" + std::to_string(broker->Port()) + " odmítl přihlášení: "),
        std::string::npos)
        << log;
    // The log names the user and the password file, but not the password itself.
    EXPECT_NE(log.find("(uživatel \"gw\", heslo ze souboru " + folder.Path() + "/gw.password)"),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find(wrong), std::string::npos) << log;
}

TEST_F(Gateway, AConfigurationWithAMistakeIsRefusedWithItsLine) {
    auto gateway = StartGateway(Configuration(
        LanBus("line1", "  [[bus.module]]\n  address = 1\n  din = { period_ms = 100, x = 1 }\n")));
    // Exit code 2 is what a refused configuration gives.
    ASSERT_EQ(gateway->Wait(10000), 2);
    const std::string log = gateway->ErrorText();
    // [gateway] 3 lines, blank, [broker] 7 lines, blank, the bus 5 lines, blank, the module.
    EXPECT_EQ(log, "zkgate: chyba: konfigurace odmítnuta: " + folder.Path() +
                       "/zkgate.toml:21: neznámý klíč \"x\" v \"din\"\n");
}

TEST_F(Gateway, ASecondGatewayOnTheSameSerialLineIsRefused) {
    // The bus uses COM port 1 here. The second gateway's error shows it as a /dev/pts device.
    comPorts = {1};
    ASSERT_TRUE(StartSimulator());
    const std::string serial =
        "[[bus]]\nid = \"serial\"\ninterface = \"com\"\nport = 1\n"
        "  [[bus.module]]\n  address = 1\n  din = { period_ms = 100 }\n";
    auto reader = Subscriber();
    auto first = StartGateway(Configuration(serial));
    ASSERT_TRUE(reader->WaitFor("zk/gw/serial/1/din", kOk, 10s));
    auto second = StartGateway(Configuration(serial, "gw2", "gw2"), "second.toml");
    // Exit code 3 means the bus could not be started because the line was already in use.
    ASSERT_EQ(second->Wait(10000), 3);
    const std::string log = second->ErrorText();
    EXPECT_NE(log.find("sběrnici \"serial\" nelze spustit: COM1 (/dev/pts/"), std::string::npos)
        << log;
    EXPECT_NE(log.find(") používá jiná brána"), std::string::npos) << log;
    // The first one polls on.
    const std::size_t now = reader->Count();
    EXPECT_TRUE(reader->WaitFor("zk/gw/serial/1/din", kOk, 5s, now));
}

TEST_F(Gateway, TwoGatewaysShareABrokerAndASecondWithTheSameIdEndsTheFirst) {
    ASSERT_TRUE(StartSimulator(TwoModules()));
    auto reader = Subscriber();
    const std::string one = "  [[bus.module]]\n  address = 1\n  din = { period_ms = 100 }\n";
    const std::string two = "  [[bus.module]]\n  address = 2\n  din = { period_ms = 100 }\n";
    auto first = StartGateway(Configuration(LanBus("line1", one)));
    auto second = StartGateway(Configuration(LanBus("line2", two), "gw2", "gw2"), "second.toml");
    EXPECT_TRUE(reader->WaitFor("zk/gw/line1/1/din", kOk, 10s));
    EXPECT_TRUE(reader->WaitFor("zk/gw2/line2/2/din", kOk, 10s));

    // The third gateway reuses the id "gw". The first one exits with code 4, and the other two
    // keep polling.
    auto again = StartGateway(Configuration(LanBus("line1", one)), "again.toml");
    ASSERT_EQ(first->Wait(10000), 4);
    const std::string log = first->ErrorText();
    EXPECT_NE(log.find("k brokeru je připojena jiná brána s id \"gw\""), std::string::npos) << log;
    const std::size_t now = reader->Count();
    EXPECT_TRUE(reader->WaitFor("zk/gw/line1/1/din", kOk, 5s, now));
    EXPECT_TRUE(reader->WaitFor("zk/gw2/line2/2/din", kOk, 5s, now));
}

TEST_F(Gateway, SighupTakesANewConfigurationAndRefusesABrokenOne) {
    ASSERT_TRUE(StartSimulator(TwoModules()));
    auto reader = Subscriber();
    const std::string one = "  [[bus.module]]\n  address = 1\n  din = { period_ms = 100 }\n";
    const std::string two = "  [[bus.module]]\n  address = 2\n  din = { period_ms = 100 }\n";
    auto gateway = StartGateway(Configuration(LanBus("line1", one)));
    ASSERT_TRUE(reader->WaitFor("zk/gw/line1/1/din", kOk, 10s));

    // The appended "[[bus]" is broken TOML. The gateway must refuse it and keep running the
    // previous configuration.
    Write("zkgate.toml", Configuration(LanBus("line1", one)) + "[[bus]\n", 0644);
    kill(gateway->Pid(), SIGHUP);
    EXPECT_TRUE(
        gateway->WaitForErrorText("nová konfigurace odmítnuta, běží dál předchozí: ", 5000));
    std::size_t now = reader->Count();
    EXPECT_TRUE(reader->WaitFor("zk/gw/line1/1/din", kOk, 5s, now));

    // The new configuration replaces module 1 with module 2. Module 1 is published offline, and
    // module 2 starts publishing.
    Write("zkgate.toml", Configuration(LanBus("line1", two)), 0644);
    kill(gateway->Pid(), SIGHUP);
    const auto released = reader->WaitFor("zk/gw/line1/1/online", kOffline, 5s, now);
    ASSERT_TRUE(released);
    EXPECT_EQ(released->Json()["text"], "modul není v konfiguraci");
    EXPECT_TRUE(reader->WaitFor("zk/gw/line1/2/din", kOk, 5s, now));
    std::string log;
    EXPECT_EQ(Terminate(*gateway, log), 0);
    // The earlier refused reload was logged with the file name and a line.
    EXPECT_NE(log.find("zkgate.toml:"), std::string::npos) << log;
}

// A certificate authority, and certificates it signed, made with openssl.
class Certificates {
public:
    explicit Certificates(std::string folder) : folder_(std::move(folder)) {
        // Each openssl step runs in the folder. ok_ stays true only if every step succeeds, and &&
        // skips the steps after the first failure.
        ok_ =
            Run("openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes "
                "-keyout ca.key -out ca.crt -days 2 -subj /CN=zktest-ca");
        // Every certificate that Sign makes gets this IP subjectAltName, so the server certificate
        // matches a connection to 127.0.0.1.
        std::ofstream(folder_ + "/ip.ext") << "subjectAltName=IP:127.0.0.1\n";
        ok_ =
            ok_ && Sign("server", "127.0.0.1") && Sign("gw", "gw") && Sign("operator", "operator");
    }
    bool Ok() const { return ok_; }
    std::string File(const std::string& name) const { return folder_ + "/" + name; }

private:
    bool Run(const std::string& command) const {
        // Output is discarded, so only the exit status tells whether the step worked.
        return std::system(("cd " + folder_ + " && " + command + " >/dev/null 2>&1").c_str()) == 0;
    }
    // Makes a key and a signing request with the given common name, then signs it with the CA.
    bool Sign(const std::string& name, const std::string& commonName) const {
        return Run("openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout " +
                   name + ".key -out " + name + ".csr -subj /CN=" + commonName) &&
               Run("openssl x509 -req -in " + name +
                   ".csr -CA ca.crt -CAkey ca.key "
                   "-CAcreateserial -days 2 -extfile ip.ext -out " +
                   name + ".crt");
    }

    std::string folder_;
    bool ok_ = false;
};

class GatewayOverTls : public Gateway {
protected:
    // The broker requires a client certificate and uses its common name as the user name. This is
    // why the certificates are made for "gw" and "operator".
    void ConfigureBroker(MosquittoBroker& server) override {
        ASSERT_TRUE(certificates.Ok()) << "openssl could not make the certificates";
        server.SetListenerOptions("cafile " + certificates.File("ca.crt") + "\ncertfile " +
                                  certificates.File("server.crt") + "\nkeyfile " +
                                  certificates.File("server.key") +
                                  "\nrequire_certificate true\nuse_identity_as_username true\n");
    }

    TempFolder tls;
    // It is declared after tls, so the folder exists before the certificates are made in it.
    Certificates certificates{tls.Path()};
};

TEST_F(GatewayOverTls, PublishesOverTlsWithAClientCertificate) {
    ASSERT_TRUE(StartSimulator());
    MqttTestClient reader(broker->Port(), "operator", kOperatorPassword, "reader", false,
                          certificates.File("ca.crt"), certificates.File("operator.crt"),
                          certificates.File("operator.key"));
    ASSERT_TRUE(reader.Subscribe("zk/#"));
    const std::string tlsKeys = "ca_file = \"" + certificates.File("ca.crt") +
                                "\"\ncert_file = \"" + certificates.File("gw.crt") +
                                "\"\nkey_file = \"" + certificates.File("gw.key") + "\"\n";
    std::string text = Configuration(
        LanBus("line1", "  [[bus.module]]\n  address = 1\n  din = { period_ms = 100 }\n"));
    // Placing the TLS keys before retry_min_ms puts them in the same table as that key.
    text.insert(text.find("retry_min_ms"), tlsKeys);
    auto gateway = StartGateway(text);
    EXPECT_TRUE(reader.WaitFor("zk/gw/line1/1/din", kOk, 10s));
    std::string log;
    EXPECT_EQ(Terminate(*gateway, log), 0);
    EXPECT_NE(
        log.find("spojení s brokerem 127.0.0.1:" + std::to_string(broker->Port()) + " navázáno"),
        std::string::npos)
        << log;
}

}  // namespace
}  // namespace zktest
