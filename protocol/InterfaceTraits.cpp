/*
 * Holds one fixed row per interface kind: the library file, the entry-point prefix, the protocol
 * family, the transport and the Init arguments. TraitsOf indexes the row directly by kind.
 */
#include "protocol/InterfaceTraits.h"

#include <array>

namespace zk {
namespace {

// The rows are indexed by the kind's value, so their order must follow InterfaceKind's numbering.
constexpr std::array<InterfaceTraits, kInterfaceKindCount> kTraits{{
    {"ZKCOM.DLL", "ZKCOM", ProtocolFamily::Trelbus, Transport::SerialLine, InitCall::Slot},
    {"ZK9040.DLL", "ZK9040", ProtocolFamily::Trelbus, Transport::Card, InitCall::Slot},
    {"ZK9030.DLL", "ZK9030", ProtocolFamily::Trelbus, Transport::Card, InitCall::Plain},
    {"ZK9020.DLL", "ZK9020", ProtocolFamily::Trelbus, Transport::Card, InitCall::Plain},
    {"ZK9010.DLL", "ZK9010", ProtocolFamily::Trelbus, Transport::UdpConverter, InitCall::LanBlock},
    {"ZKMCOM.DLL", "ZKMCOM", ProtocolFamily::ModbusRtu, Transport::SerialLine, InitCall::Slot},
    {"ZK9050U.DLL", "ZK9050U", ProtocolFamily::Trelbus, Transport::Card, InitCall::Block},
}};

}  // namespace

// The kind is used unchecked as the index, so it must be below kInterfaceKindCount.
const InterfaceTraits& TraitsOf(InterfaceKind kind) { return kTraits[kind]; }

}  // namespace zk
