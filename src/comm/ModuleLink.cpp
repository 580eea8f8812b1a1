/*
 * The base class turns each command of the set into one call of the virtual Exchange. The two
 * concrete links send that call through ArbitratedExchange: DriverModuleLink builds a fresh line
 * from the record it references, while LineModuleLink uses its stored copy, generation included.
 */
#include "comm/ModuleLink.h"

#include "comm/ArbitratedExchange.h"
#include "core/TData.h"
#include "protocol/CommandSet.h"

namespace zk {

ModuleReply ModuleLink::ReadRegister(std::uint8_t reg) { return Exchange(cmdRead, reg, {}); }

ModuleReply ModuleLink::WriteRegister(std::uint8_t reg, const FrameData& value) {
    FrameData request = value;
    // The caller's D1 is never sent: a write request always carries 0 there.
    request.D1 = 0;
    return Exchange(cmdWrite, reg, request);
}

ModuleReply ModuleLink::ReadCell(std::uint16_t address) {
    // ConfigPage and ReadConfigData split the one address between the parameter and the data.
    return Exchange(cmdReadConfig, ConfigPage(address), ReadConfigData(address));
}

ModuleReply ModuleLink::WriteCell(std::uint16_t address, std::uint8_t value) {
    return Exchange(cmdWriteConfig, ConfigPage(address), WriteConfigData(address, value));
}

ModuleReply ModuleLink::Identify(std::uint8_t part) { return Exchange(cmdIdentify, part, {}); }

ModuleReply ModuleLink::ReadStatus() { return Exchange(cmdReadStatus, 0, {}); }

ModuleReply ModuleLink::ClearStatus() { return Exchange(cmdClearStatus, 0, {}); }

namespace {

// The line built here has no Generation, which marks the caller as owning the record. It is
// rebuilt at each call, so a handle that changed in the record is picked up.
ConnectionLine LineOf(const TData& data) {
    ConnectionLine line;
    line.Kind = data.InterfaceType;
    line.Handle = data.DriverHandle;
    return line;
}

}  // namespace

std::string DriverModuleLink::ErrorText(std::uint8_t status) {
    return ArbitratedErrorText(LineOf(data_), status);
}

ModuleReply DriverModuleLink::Exchange(std::uint8_t command, std::uint8_t parameter,
                                       const FrameData& request) {
    return ArbitratedExchange(LineOf(data_), address_, command, parameter, request);
}

std::string LineModuleLink::ErrorText(std::uint8_t status) {
    return ArbitratedErrorText(line_, status);
}

ModuleReply LineModuleLink::Exchange(std::uint8_t command, std::uint8_t parameter,
                                     const FrameData& request) {
    return ArbitratedExchange(line_, address_, command, parameter, request);
}

}  // namespace zk
