#include "protocol/InterfaceTraits.h"

#include <array>

namespace zk {
namespace {

constexpr std::array<InterfaceTraits, kInterfaceKindCount> kTraits{{
    {"ZKCOM.DLL", "ZKCOM", ProtocolFamily::Trelbus, Transport::SerialLine},
    {"ZK9040.DLL", "ZK9040", ProtocolFamily::Trelbus, Transport::Card},
    {"ZK9030.DLL", "ZK9030", ProtocolFamily::Trelbus, Transport::Card},
    {"ZK9020.DLL", "ZK9020", ProtocolFamily::Trelbus, Transport::Card},
    {"ZK9010.DLL", "ZK9010", ProtocolFamily::Trelbus, Transport::UdpConverter},
    {"ZKMCOM.DLL", "ZKMCOM", ProtocolFamily::ModbusRtu, Transport::SerialLine},
    {"ZK9050U.DLL", "ZK9050U", ProtocolFamily::Trelbus, Transport::Card},
}};

}  // namespace

const InterfaceTraits& TraitsOf(InterfaceKind kind) { return kTraits[kind]; }

}  // namespace zk
