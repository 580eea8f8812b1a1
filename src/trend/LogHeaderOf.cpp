/*
 * Builds a log's header from the connection record: the module's name as sent, its model and
 * version read from that name (a default identity when it cannot be read), its address, the
 * connection text and each channel's info.
 */
#include "trend/LogHeaderOf.h"

#include <cstdio>

#include "comm/ModuleIdentity.h"
#include "core/TData.h"
#include "protocol/InterfaceKind.h"

namespace zk {
namespace {

// Indexed by InterfaceType, so the order follows the interface kind values.
constexpr const char* kInterfaceNames[] = {"com", "isa", "pci", "usb", "lan", "modbus", "euart"};

}  // namespace

std::string ConnectionText(const TData& d) {
    // An unknown kind is caught before it can index the table.
    if (!IsInterfaceKind(d.InterfaceType)) return "?";
    std::string text = kInterfaceNames[d.InterfaceType];
    const std::string speed = std::to_string(d.BaudRate) + " Bd";
    switch (d.InterfaceType) {
        case ikCom:
        case ikModbusCom:
            return text + " (COM" + std::to_string(d.ComPort) + ", " + speed + ")";
        case ikIsaCard: {
            char base[16];
            // Example: base 0x300 prints as "300h".
            std::snprintf(base, sizeof base, "%Xh", unsigned(d.IsaBaseAddress));
            return text + " (" + base + ", " + speed + ")";
        }
        case ikLanConverter: {
            // An IPv6 address holds ':' and is bracketed so the port stays apart, e.g.
            // "[::1]:5000".
            const bool v6 = d.IpAddress.find(':') != std::string::npos;
            return text + " (" + (v6 ? "[" + d.IpAddress + "]" : d.IpAddress) + ":" +
                   std::to_string(d.UdpPort) + ")";
        }
        case ikPciEuartCard:
            // Shown from 1: controller 0 is "EUART 1".
            return text + " (EUART " + std::to_string(d.EuartController + 1) + ", " + speed + ")";
        default:
            return text + " (" + speed + ")";
    }
}

LogHeader LogHeaderOf(const TData& data, const std::vector<ChannelId>& channels,
                      const std::array<std::uint8_t, kAnalogInputCount>& ranges) {
    LogHeader header;
    header.Identification = data.ModuleName;
    const ModuleIdentity identity = IdentityOfText(data.ModuleName).value_or(ModuleIdentity{});
    header.Model = ModelText(identity);
    header.Version = VersionText(identity);
    header.Address = data.ModuleAddress;
    header.Interface = ConnectionText(data);
    for (const ChannelId& channel : channels) header.Channels.push_back(InfoOf(channel, ranges));
    return header;
}

}  // namespace zk
