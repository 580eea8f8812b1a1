/*
 * Wraps another ModuleLink and decides for each command how a failed exchange is repeated. Reads
 * are sent again. Configuration writes are sent again only after a read shows that the cell lacks
 * the value. Every other command goes through once. count_ grows by one for each extra attempt.
 */
#include "service/RetryingModuleLink.h"

#include "protocol/CommandSet.h"

namespace zk {
namespace {

bool IsRead(std::uint8_t command) {
    return command == cmdRead || command == cmdReadStatus || command == cmdReadConfig ||
           command == cmdIdentify;
}

}  // namespace

ModuleReply RetryingModuleLink::Exchange(std::uint8_t command, std::uint8_t parameter,
                                         const FrameData& request) {
    if (IsRead(command)) return Read(command, parameter, request);
    if (command == cmdWriteConfig) return WriteCell(parameter, request);
    return inner_.Exchange(command, parameter, request);
}

ModuleReply RetryingModuleLink::Read(std::uint8_t command, std::uint8_t parameter,
                                     const FrameData& request) {
    ModuleReply reply = inner_.Exchange(command, parameter, request);
    // With retries_ at 2, a read costs at most three exchanges; with retries_ at 0, it is sent
    // once.
    for (unsigned n = 0; n < retries_ && !reply.Ok(); ++n) {
        ++count_;
        reply = inner_.Exchange(command, parameter, request);
    }
    return reply;
}

ModuleReply RetryingModuleLink::WriteCell(std::uint8_t page, const FrameData& request) {
    ModuleReply reply = inner_.Exchange(cmdWriteConfig, page, request);
    const std::uint16_t cell = ConfigAddressOf(page, request);
    for (unsigned n = 0; n < retries_ && !reply.Ok(); ++n) {
        ++count_;
        // The check goes through Read, so it is retried as well, and its own retries also raise
        // count_. If it still fails, the failed write reply is returned.
        const ModuleReply held = Read(cmdReadConfig, page, ReadConfigData(cell));
        if (!held.Ok()) return reply;
        if (ConfigValueOf(held.Data) == WrittenConfigValueOf(request)) {
            ModuleReply written;
            written.Data = request;
            return written;
        }
        reply = inner_.Exchange(cmdWriteConfig, page, request);
    }
    return reply;
}

}  // namespace zk
