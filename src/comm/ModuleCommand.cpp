/*
 * Builds a module request and runs one exchange, either through the shared driver layer or through
 * a caller's own library. Both overloads hand a transfer lambda to one Exchange template, so
 * request building, status folding and reply unpacking are the same for both paths.
 */
#include "comm/ModuleCommand.h"

#include "comm/DriverLayer.h"
#include "comm/ExchangeArbiter.h"
#include "protocol/InterfaceTraits.h"

namespace zk {

SlotBuffer BuildRequest(InterfaceKind kind, std::uint8_t address, std::uint8_t command,
                        std::uint8_t parameter, const FrameData& data) {
    SlotBuffer request{};
    const std::uint32_t frame[8] = {address, command, parameter, data.D1,
                                    data.D2, data.D3, data.D4,   data.D5};
    std::size_t slot = 0;
    // On Modbus interfaces the eight frame bytes are preceded by the address, function 69 and the
    // bytes 0 and 8, so the request fills 12 slots instead of 8.
    if (IsModbusInterface(kind)) {
        request[slot++] = address;
        request[slot++] = kModbusTrelbusFunction;
        request[slot++] = 0;
        request[slot++] = 8;
    }
    for (const std::uint32_t byte : frame) request[slot++] = byte;
    return request;
}

namespace {

template <typename Transfer>
void Exchange(Transfer&& transfer, InterfaceKind kind, std::uint32_t handle, std::uint8_t address,
              std::uint8_t command, std::uint8_t parameter, FrameData& data, std::uint8_t& status,
              SlotBuffer& reply) {
    // With handle 0 the function returns before anything is built or sent, so data, status and
    // reply keep their values.
    if (handle == 0) return;
    const SlotBuffer request = BuildRequest(kind, address, command, parameter, data);
    std::uint32_t replyD1 = 0;
    std::uint32_t statusWord = 0;
    const std::uint32_t code = transfer(request, replyD1, statusWord);
    // A non-zero return from the transfer replaces the status word, so a failed call is reported
    // even when the word came back 0.
    if (code != 0) statusWord = code;
    // Only the low byte reaches status: a word of 0x0100 gives status 0 here, yet it still takes
    // the failure branch below, because that test looks at the whole word.
    status = static_cast<std::uint8_t>(statusWord & 0xFF);
    if (statusWord == 0) {
        // The reply's D1 comes from the separate out value and D2..D5 from the first four reply
        // slots; each is cut to its low byte.
        data = FrameData{static_cast<std::uint8_t>(replyD1), static_cast<std::uint8_t>(reply[0]),
                         static_cast<std::uint8_t>(reply[1]), static_cast<std::uint8_t>(reply[2]),
                         static_cast<std::uint8_t>(reply[3])};
    } else {
        data = FrameData{};
    }
}

}  // namespace

void ModuleCommand(InterfaceKind kind, std::uint32_t handle, std::uint8_t address,
                   std::uint8_t command, std::uint8_t parameter, FrameData& data,
                   std::uint8_t& status, SlotBuffer& reply) {
    // Through the driver layer, whose one exit records the exchange.
    Exchange(
        [&](const SlotBuffer& request, std::uint32_t& d1, std::uint32_t& word) {
            // The lambda captures reply by reference, so the transfer fills the same buffer that
            // Exchange then reads.
            return DriverTransfer(kind, handle, request, reply, d1, word);
        },
        kind, handle, address, command, parameter, data, status, reply);
}

void ModuleCommand(const DriverLibrary& library, InterfaceKind kind, std::uint32_t handle,
                   std::uint8_t address, std::uint8_t command, std::uint8_t parameter,
                   FrameData& data, std::uint8_t& status, SlotBuffer& reply) {
    Exchange(
        [&](const SlotBuffer& request, std::uint32_t& d1, std::uint32_t& word) {
            return library.Transfer(kind, handle, request, reply, d1, word);
        },
        kind, handle, address, command, parameter, data, status, reply);
}

}  // namespace zk
