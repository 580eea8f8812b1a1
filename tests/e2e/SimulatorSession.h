#pragma once

// One test's own module simulator (in-process, own runtime folder, free UDP
// port) and one connection to it through the tool's driver layer and a real
// driver library.

#include <cstdint>
#include <string>
#include <vector>

#include "DriverTestSupport.h"
#include "InProcessSimulator.h"
#include "comm/DriverLayer.h"
#include "protocol/FrameData.h"
#include "zksim/Simulator.h"

namespace zke2e {

inline constexpr unsigned kComPort = 7;
inline constexpr std::uint32_t kIsaBase = 0x300;
inline constexpr std::uint8_t kModule = 1;
inline constexpr std::uint32_t kSerialSpeed = 9600;

// How a test reaches the simulator.
struct Interface {
    std::string Name;
    zk::InterfaceKind Kind = zk::ikCom;
    std::string Host;  // LAN converter only
    std::uint32_t IpVersion = 4;
    std::uint32_t Controller = 0;  // EUART only
    friend void PrintTo(const Interface& i, std::ostream* out) { *out << i.Name; }
};

// Every interface once; the LAN converter over IPv4 and IPv6.
const std::vector<Interface>& AllInterfaces();

zksim::SimulatorOptions DefaultOptions();
// Only the pseudo-terminal, keeping a real line's timing, and the module at
// `baud`.
zksim::SimulatorOptions PacedLineOptions(std::uint32_t baud);

// The Init block that reaches the simulator through `via`; `udpPort` is the
// simulator's UDP port, `timeoutMs` the LAN converter's reply time-out.
zk::DriverParamBlock InitBlockFor(const Interface& via, std::uint16_t udpPort,
                                  std::uint32_t timeoutMs);

// DriverConfigure as the tool calls it: the speed, even parity, the value 2
// and the Modbus reply time-out.
std::uint32_t ConfigureLikeTheTool(zk::InterfaceKind kind, std::uint32_t handle, std::uint32_t baud,
                                   std::uint32_t timeoutMs);

struct Reply {
    std::uint8_t Status = 0xEE;
    zk::FrameData Data;
};

class SimulatorSession {
public:
    explicit SimulatorSession(const zksim::SimulatorOptions& options = DefaultOptions());
    ~SimulatorSession();
    SimulatorSession(const SimulatorSession&) = delete;
    SimulatorSession& operator=(const SimulatorSession&) = delete;

    bool Running() const { return simulator_.Running(); }
    const std::string& StartError() const { return simulator_.StartError(); }
    zksim::Simulator& Sim() { return simulator_.Sim(); }
    void StopSimulator() { simulator_.Stop(); }

    // DriverOpen and DriverConfigure (speed, even parity, the value 2, the
    // Modbus reply time-out; the LAN converter gets `timeoutMs` in its block).
    std::uint32_t Connect(const Interface& via, std::uint32_t timeoutMs,
                          std::uint32_t baud = kSerialSpeed);
    std::uint32_t Configure(std::uint32_t baud, std::uint32_t timeoutMs);
    std::uint32_t Close();
    std::uint32_t Handle() const { return handle_; }

    Reply Command(std::uint8_t command, std::uint8_t parameter, zk::FrameData data = {},
                  std::uint8_t address = kModule);
    // The library's text of a status, UTF-8.
    std::string Text(std::uint32_t status) const;

private:
    zktest::InProcessSimulator simulator_;
    zk::InterfaceKind kind_ = zk::ikCom;
    std::uint32_t handle_ = 0;
};

// The four characters of an identification reply.
std::string Characters(const zk::FrameData& data);

}  // namespace zke2e
