#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "comm/ConnectionSetup.h"
#include "core/TData.h"

namespace zk::gate {

// What a gateway runs, as its configuration file says (ConfigLoader).

// The value groups a module is polled for, each at its own period.
enum class ValueGroup { Ain, Din, Cnt, Status };
inline constexpr std::size_t kValueGroupCount = 4;

struct GroupPoll {
    bool Enabled = false;
    std::chrono::milliseconds Period{1000};  // 0: back to back
    // A value's topic gets a reading at most this often (0: every reading);
    // the readings between are not published, but a reading whose code
    // differs from the last one published always is.
    std::chrono::milliseconds PublishEvery{0};
    std::vector<unsigned> Inputs;  // Ain: the inputs polled, in order
};

struct ModuleConfig {
    std::uint8_t Address = 0;
    std::string Name;  // a label for people (Home Assistant), may be empty
    std::array<GroupPoll, kValueGroupCount> Groups{};
    int FileLine = 0;  // where the file names it

    const GroupPoll& Group(ValueGroup group) const { return Groups[static_cast<int>(group)]; }
};

struct BusConfig {
    std::string Id;
    // The interface and its parameters in the fields the connection window
    // fills: InterfaceType, ComPort, IsaBaseAddress, IpAddress, UdpPort,
    // UdpTimeout, EuartController.
    TData Interface;
    ConnectionTarget Line;  // speed, parity, Modbus reply time-out (Address unused)
    // Failed exchanges in a row after which a module counts as offline.
    unsigned OfflineAfter = 3;
    // Identification of an absent module: first after RetryMin, doubling up to RetryMax.
    std::chrono::milliseconds RetryMin{1000};
    std::chrono::milliseconds RetryMax{60000};
    std::vector<ModuleConfig> Modules;
    int FileLine = 0;
};

enum class MqttVersion { V311, V5 };

struct BrokerConfig {
    std::string Host = "localhost";
    unsigned Port = 1883;
    MqttVersion Version = MqttVersion::V5;
    unsigned KeepaliveSeconds = 30;
    std::string User;
    std::string PasswordFile;  // absolute
    std::string Password;      // read from PasswordFile; never logged
    std::string CaFile;        // TLS when set
    std::string CertFile;      // client certificate, with KeyFile
    std::string KeyFile;
    std::chrono::milliseconds RetryMin{500};
    std::chrono::milliseconds RetryMax{30000};
};

// One entry of the command allow-list: which outputs and counters of one
// module may be commanded.
struct AllowEntry {
    std::string Bus;
    std::uint8_t Address = 0;
    std::uint32_t Outputs = 0;  // bit n: DOUTn
    std::uint8_t Counters = 0;  // bit n: CNTn
};

struct CommandConfig {
    bool Enabled = false;
    std::vector<AllowEntry> Allow;
};

struct GatewayConfig {
    std::string File;  // where it was read from
    std::string Id;
    std::string TopicPrefix = "zk";
    std::size_t BufferSize = 10000;  // messages kept while the broker is away
    bool HomeAssistant = false;
    std::string DiscoveryPrefix = "homeassistant";
    BrokerConfig Broker;
    CommandConfig Commands;
    std::vector<BusConfig> Buses;
};

}  // namespace zk::gate
