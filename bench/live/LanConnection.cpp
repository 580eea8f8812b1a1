/*
 * Starts the simulator as a UDP child, opens the LAN converter's library against its port and
 * configures it, then fills the TData record so Connected() holds. Any failure leaves the record
 * unconnected with a message in failure_, and the destructor closes only a handle stored in the
 * record.
 */
#include "LanConnection.h"

#include "DriverTestSupport.h"
#include "SimulatorSession.h"
#include "comm/DriverLayer.h"
#include "protocol/InterfaceKind.h"

namespace zkbench {
namespace {
constexpr std::uint32_t kTimeoutMs = 1000;
}

LanConnection::LanConnection(const std::vector<std::string>& simulatorOptions)
    : simulator_(SimulatorChild::Line::Udp, zke2e::kComPort, simulatorOptions) {
    if (!simulator_.Ready()) {
        failure_ = "the simulator did not start";
        return;
    }
    zk::SetDriverSearchFolder(zktest::DriverFolder());
    const zke2e::Interface& lan = zke2e::AllInterfaces()[4];  // the LAN converter over IPv4
    std::uint32_t handle = 0;
    if (zk::DriverOpen(zk::ikLanConverter, handle,
                       zke2e::InitBlockFor(lan, simulator_.UdpPort(), kTimeoutMs), lan.Host) != 0 ||
        zke2e::ConfigureLikeTheTool(zk::ikLanConverter, handle, zke2e::kSerialSpeed, kTimeoutMs) !=
            0) {
        failure_ = "the LAN converter's library did not connect";
        // data_ never receives this handle, so the destructor would not close it.
        if (handle != 0) zk::DriverClose(zk::ikLanConverter, handle);
        return;
    }
    data_.InterfaceType = zk::ikLanConverter;
    data_.DriverHandle = handle;
    data_.ModuleAddress = zke2e::kModule;
    data_.Connected = true;
}

LanConnection::~LanConnection() {
    if (data_.DriverHandle != 0) zk::DriverClose(zk::ikLanConverter, data_.DriverHandle);
}

}  // namespace zkbench
