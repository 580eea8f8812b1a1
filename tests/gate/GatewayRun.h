#pragma once

// What every end-to-end gateway test needs: a Mosquitto broker with users
// and an ACL, the module simulator in this process on UDP (it can be stopped
// and started again on the same port), and zkgate as a child process on a
// configuration written for the test.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "MosquittoBroker.h"
#include "MqttTestClient.h"
#include "ProgramChild.h"
#include "RuntimeFolderScope.h"
#include "TempFolder.h"
#include "zksim/Simulator.h"

namespace zktest {

inline constexpr const char* kGatewayPassword = "gw-Secret-7431";
inline constexpr const char* kOperatorPassword = "op-Secret-2210";

class GatewayRun : public ::testing::Test {
protected:
    void SetUp() override {
        if (MosquittoBroker::Program().empty())
            GTEST_SKIP() << "Mosquitto is not installed (scripts/deps.sh installs it)";
        broker = std::make_unique<MosquittoBroker>(folder.Path());
        broker->AddUser("gw", kGatewayPassword);
        broker->AddUser("gw2", kGatewayPassword);
        broker->AddUser("operator", kOperatorPassword);
        broker->SetAcl(
            "user gw\ntopic readwrite zk/#\ntopic readwrite homeassistant/#\n"
            "user gw2\ntopic readwrite zk/#\n"
            "user operator\ntopic read zk/#\ntopic read homeassistant/#\n"
            "topic write zk/+/+/+/cmd/#\n");
        ConfigureBroker(*broker);
        ASSERT_TRUE(broker->Start()) << broker->ErrorText();
    }
    // Before the broker starts.
    virtual void ConfigureBroker(MosquittoBroker&) {}

    // The simulator on UDP only; a second start serves the same port.
    bool StartSimulator(zksim::SimulatorOptions options = {}) {
        options.ComPorts = comPorts;
        options.Cards = false;
        options.UdpHost6.clear();
        options.UdpPort = simulatorPort;
        std::string error;
        simulator = zksim::Simulator::Start(options, error);
        if (simulator && simulatorPort == 0) simulatorPort = simulator->UdpPort();
        EXPECT_TRUE(simulator) << error;
        return simulator != nullptr;
    }
    void StopSimulator() {
        if (simulator) simulator->Stop();
        simulator.reset();
    }
    zksim::Simulator& Sim() { return *simulator; }
    std::uint16_t SimulatorPort() const { return simulatorPort; }

    // A file in the test's folder.
    std::string Write(const std::string& name, const std::string& text, mode_t mode = 0600) {
        const std::string path = folder.Path() + "/" + name;
        std::ofstream(path) << text;
        chmod(path.c_str(), mode);
        return path;
    }

    // [gateway] and [broker] of a configuration for this broker, then `rest`.
    std::string Configuration(const std::string& rest, const std::string& id = "gw",
                              const std::string& user = "gw",
                              const std::string& password = kGatewayPassword,
                              const std::string& gatewayExtra = "") {
        Write(id + ".password", password + "\n");
        return "[gateway]\nid = \"" + id + "\"\ntopic_prefix = \"zk\"\n" + gatewayExtra +
               "\n[broker]\nhost = \"127.0.0.1\"\nport = " + std::to_string(broker->Port()) +
               "\nuser = \"" + user + "\"\npassword_file = \"" + id +
               ".password\"\nretry_min_ms = 100\nretry_max_ms = 400\n\n" + rest;
    }
    // A LAN bus to the simulator.
    std::string LanBus(const std::string& id, const std::string& modules,
                       const std::string& extra = "") {
        return "[[bus]]\nid = \"" + id +
               "\"\ninterface = \"lan\"\nip = \"127.0.0.1\"\n"
               "udp_port = " +
               std::to_string(simulatorPort) + "\n" + extra + "\n" + modules;
    }

    std::unique_ptr<ProgramChild> StartGateway(const std::string& configText,
                                               const std::string& name = "zkgate.toml") {
        const std::string path = Write(name, configText, 0644);
        return std::make_unique<ProgramChild>(ZKGATE_PROGRAM, std::vector<std::string>{"-c", path});
    }
    std::unique_ptr<MqttTestClient> Subscriber(const std::string& filter = "zk/#",
                                               const std::string& clientId = "reader",
                                               bool persistent = false) {
        auto client = std::make_unique<MqttTestClient>(broker->Port(), "operator",
                                                       kOperatorPassword, clientId, persistent);
        EXPECT_TRUE(client->Subscribe(filter));
        return client;
    }
    // SIGTERM, then its exit code and everything it logged (-1 and nothing
    // when it does not end).
    static int Terminate(ProgramChild& gateway, std::string& log) {
        kill(gateway.Pid(), SIGTERM);
        const int code = gateway.Wait(10000);
        if (code == -1) {
            kill(gateway.Pid(), SIGKILL);
            gateway.Wait(10000);
        }
        log = gateway.ErrorText();
        return code;
    }

    TempFolder folder;
    RuntimeFolderScope runtime;
    std::unique_ptr<MosquittoBroker> broker;
    std::vector<unsigned> comPorts;
    std::uint16_t simulatorPort = 0;
    std::unique_ptr<zksim::Simulator> simulator;
};

}  // namespace zktest
