/*
 * Holds one bus connection opened through a driver library. Open closes any previous handle, then
 * opens and configures the line. The handle is kept only when both steps succeed, and the result's
 * Stage and Code show how far setup got. Exchange runs one command on the held handle, counts it,
 * and clears the data on failure.
 */
#include "comm/BusLine.h"

#include "LibraryCodes.h"
#include "comm/LineSettings.h"
#include "comm/ModuleCommand.h"

namespace zk {

SetUpResult BusLine::Open(const TData& settings, const ConnectionTarget& line) {
    // Reopening releases the previous handle first, so no earlier handle is left open.
    Close();
    kind_ = settings.InterfaceType;
    SetUpResult result;
    std::uint32_t handle = 0;
    result.Code = library_.Open(kind_, handle, DriverParamsOf(settings), settings.IpAddress);
    // An open failure returns with handle_ still 0 and Stage as SetUpResult starts it.
    if (result.Code != 0) {
        result.Text = library_.ErrorString(kind_, result.Code);
        return result;
    }
    result.Stage = SetUpStage::Configure;
    // An explicit reply timeout wins. Otherwise the timeout is derived from the speed index.
    const std::uint32_t timeout = line.ReplyTimeoutMs.value_or(ReplyTimeoutFor(line.SpeedIndex));
    result.Code = library_.Configure(kind_, handle, BaudFromIndex(line.SpeedIndex),
                                     ParityCode(line.ParityIndex), 2, timeout);
    if (result.Code != 0) {
        result.Text = library_.ErrorString(kind_, result.Code);
        // A configure failure closes the handle just opened, and handle_ stays 0.
        library_.Close(kind_, handle);
        return result;
    }
    // handle_ is set only after both steps succeed, so Exchange never uses a half-configured line.
    handle_ = handle;
    result.Stage = SetUpStage::Connected;
    return result;
}

void BusLine::Close() {
    if (handle_ == 0) return;
    library_.Close(kind_, handle_);
    handle_ = 0;
}

ModuleReply BusLine::Exchange(std::uint8_t address, std::uint8_t command, std::uint8_t parameter,
                              const FrameData& request) {
    ModuleReply reply;
    if (handle_ == 0) {
        // Without a handle nothing is sent: the reply has code kEntryAbsent and its text.
        reply.Status = static_cast<std::uint8_t>(zkdrv::kEntryAbsent);
        reply.Text = ErrorText(reply.Status);
        return reply;
    }
    reply.Data = request;
    SlotBuffer slots{};
    ModuleCommand(library_, kind_, handle_, address, command, parameter, reply.Data, reply.Status,
                  slots);
    // Failed exchanges are counted too. Relaxed order is enough because only the count itself is
    // read.
    exchanges_.fetch_add(1, std::memory_order_relaxed);
    if (reply.Status != 0) {
        reply.Data = {};
        reply.Text = ErrorText(reply.Status);
    }
    return reply;
}

}  // namespace zk
