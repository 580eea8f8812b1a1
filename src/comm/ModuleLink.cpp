#include "comm/ModuleLink.h"

#include "LibraryCodes.h"
#include "comm/DriverLayer.h"
#include "comm/ModuleCommand.h"
#include "core/TData.h"
#include "protocol/CommandSet.h"

namespace zk {

ModuleReply ModuleLink::ReadRegister(std::uint8_t reg) { return Exchange(cmdRead, reg, {}); }

ModuleReply ModuleLink::WriteRegister(std::uint8_t reg, const FrameData& value) {
    FrameData request = value;
    request.D1 = 0;
    return Exchange(cmdWrite, reg, request);
}

ModuleReply ModuleLink::ReadCell(std::uint16_t address) {
    return Exchange(cmdReadConfig, ConfigPage(address), ReadConfigData(address));
}

ModuleReply ModuleLink::WriteCell(std::uint16_t address, std::uint8_t value) {
    return Exchange(cmdWriteConfig, ConfigPage(address), WriteConfigData(address, value));
}

ModuleReply ModuleLink::Identify(std::uint8_t part) { return Exchange(cmdIdentify, part, {}); }

ModuleReply ModuleLink::ReadStatus() { return Exchange(cmdReadStatus, 0, {}); }

ModuleReply ModuleLink::ClearStatus() { return Exchange(cmdClearStatus, 0, {}); }

std::string DriverModuleLink::ErrorText(std::uint8_t status) {
    return DriverErrorString(data_.InterfaceType, status);
}

ModuleReply DriverModuleLink::Exchange(std::uint8_t command, std::uint8_t parameter,
                                       const FrameData& request) {
    ModuleReply reply;
    if (data_.DriverHandle == 0) {
        // Nothing would be sent: never a success with the request's bytes.
        reply.Status = static_cast<std::uint8_t>(zkdrv::kEntryAbsent);
        reply.Text = "Připojení k modulu není inicializováno.";
        return reply;
    }
    reply.Data = request;
    SlotBuffer slots{};
    ModuleCommand(data_.InterfaceType, data_.DriverHandle, address_, command, parameter, reply.Data,
                  reply.Status, slots);
    if (reply.Status != 0) {
        reply.Data = {};
        reply.Text = ErrorText(reply.Status);
    }
    return reply;
}

}  // namespace zk
