/*
 * Sets up the end-to-end tests' simulator and their one driver connection to it: option presets,
 * the list of interfaces the tests run over, and a session that opens, configures, drives and
 * closes a connection. Connect builds the Init block for the interface kind, opens it through
 * DriverOpen into handle_, then configures it the way the tool does. Command, Text and Close work
 * on the kind_ and handle_ that Connect stored, so a session needs Connect before any of them. The
 * simulator is a member, so it is still alive when the destructor closes the connection.
 */
#include "SimulatorSession.h"

#include "comm/DriverLayer.h"
#include "comm/ModuleCommand.h"
#include "protocol/BaudCode.h"
#include "protocol/InterfaceKind.h"

namespace zke2e {

namespace {

// IpVersion and Controller default to the Interface struct's own defaults, so only the LAN and
// EUART entries need to give them.
Interface Via(std::string name, zk::InterfaceKind kind, std::string host = "",
              std::uint32_t ipVersion = 4, std::uint32_t controller = 0) {
    Interface via;
    via.Name = std::move(name);
    via.Kind = kind;
    via.Host = std::move(host);
    via.IpVersion = ipVersion;
    via.Controller = controller;
    return via;
}

}  // namespace

const std::vector<Interface>& AllInterfaces() {
    // The list is built once, on the first call, and its order is relied on: TrendSamplingTest
    // takes index 4 as the IPv4 LAN converter.
    static const std::vector<Interface> all = {
        Via("ComPort", zk::ikCom),
        Via("IsaCard", zk::ikIsaCard),
        Via("PciCard", zk::ikPciCard),
        Via("UsbConverter", zk::ikUsbConverter),
        Via("LanIPv4", zk::ikLanConverter, "127.0.0.1", 4),
        Via("LanIPv6", zk::ikLanConverter, "::1", 6),
        Via("ModbusCom", zk::ikModbusCom),
        Via("EuartCard", zk::ikPciEuartCard, "", 4, 2),
    };
    return all;
}

zksim::SimulatorOptions DefaultOptions() {
    zksim::SimulatorOptions options;
    // There is exactly one module spec, so PacedLineOptions and the tests can change it as
    // Modules[0].
    options.Modules = {zksim::ModuleSpec{}};
    options.ComPorts = {kComPort};
    // Connect never uses this field; it reads the port the simulator is actually using through
    // Sim().UdpPort().
    options.UdpPort = 0;
    options.IsaBases = {kIsaBase};
    return options;
}

zksim::SimulatorOptions PacedLineOptions(std::uint32_t baud) {
    zksim::SimulatorOptions options = DefaultOptions();
    // With UDP and the cards off, the paced COM line is the only way to reach the module.
    options.Udp = false;
    options.Cards = false;
    // BaudCodeOf's result is dereferenced directly, so `baud` must be one of the speeds it knows,
    // such as those in kBaudCodeSpeeds.
    options.Modules[0].BaudCode = *zk::BaudCodeOf(baud);
    zksim::PacedLine line;
    line.ComPort = kComPort;
    options.PacedLines = {line};
    return options;
}

SimulatorSession::SimulatorSession(const zksim::SimulatorOptions& options) : simulator_(options) {
    // The search folder is set for the whole process by every new session; TracedOpen changes it
    // and sets it back.
    zk::SetDriverSearchFolder(zktest::DriverFolder());
}

// The connection closes before the simulator stops.
SimulatorSession::~SimulatorSession() { Close(); }

// Each kind fills its own slots and leaves the rest zero. COM and Modbus COM put port 7 in slot 0,
// ISA puts the base in slot 0, the LAN converter puts the UDP port, time-out and IP version in
// slots 1 to 3, and EUART puts the controller in slot 3. The PCI card and USB converter set no
// slot.
zk::DriverParamBlock InitBlockFor(const Interface& via, std::uint16_t udpPort,
                                  std::uint32_t timeoutMs) {
    zk::DriverParamBlock block{};
    switch (via.Kind) {
        case zk::ikCom:
        case zk::ikModbusCom:
            block[0] = kComPort;
            break;
        case zk::ikIsaCard:
            block[0] = kIsaBase;
            break;
        case zk::ikLanConverter:
            block[1] = udpPort;
            block[2] = timeoutMs;
            block[3] = via.IpVersion;
            break;
        case zk::ikPciEuartCard:
            block[3] = via.Controller;
            break;
        default:
            break;
    }
    return block;
}

std::uint32_t ConfigureLikeTheTool(zk::InterfaceKind kind, std::uint32_t handle, std::uint32_t baud,
                                   std::uint32_t timeoutMs) {
    constexpr std::uint32_t kEvenParity = 1;
    return zk::DriverConfigure(kind, handle, baud, kEvenParity, 2, timeoutMs);
}

std::uint32_t SimulatorSession::Connect(const Interface& via, std::uint32_t timeoutMs,
                                        std::uint32_t baud) {
    // kind_ is stored before the open, so Text can describe the code of a failed open too.
    kind_ = via.Kind;
    // The UDP port is read only while the simulator runs; a stopped simulator gives 0.
    const zk::DriverParamBlock block =
        InitBlockFor(via, Running() ? Sim().UdpPort() : 0, timeoutMs);
    const std::uint32_t opened = zk::DriverOpen(via.Kind, handle_, block, via.Host);
    // If the open fails, its code is returned and no configuration is attempted.
    if (opened != 0) return opened;
    return Configure(baud, timeoutMs);
}

std::uint32_t SimulatorSession::Configure(std::uint32_t baud, std::uint32_t timeoutMs) {
    return ConfigureLikeTheTool(kind_, handle_, baud, timeoutMs);
}

std::uint32_t SimulatorSession::Close() {
    // A handle of 0 means nothing was opened, so the driver is not called and 0 is returned.
    if (handle_ == 0) return 0;
    return zk::DriverClose(kind_, handle_);
}

Reply SimulatorSession::Command(std::uint8_t command, std::uint8_t parameter, zk::FrameData data,
                                std::uint8_t address) {
    Reply reply;
    // reply.Data starts out holding the request's data. reply.Data and reply.Status are passed to
    // ModuleCommand as the place for its result, and the local slot buffer is thrown away.
    reply.Data = data;
    zk::SlotBuffer slots{};
    zk::ModuleCommand(kind_, handle_, address, command, parameter, reply.Data, reply.Status, slots);
    return reply;
}

std::string SimulatorSession::Text(std::uint32_t status) const {
    return zk::DriverErrorString(kind_, status);
}

std::string Characters(const zk::FrameData& data) {
    return {static_cast<char>(data.D2), static_cast<char>(data.D3), static_cast<char>(data.D4),
            static_cast<char>(data.D5)};
}

}  // namespace zke2e
