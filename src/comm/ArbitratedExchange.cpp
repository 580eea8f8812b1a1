/*
 * Serialises exchanges on the shared connection. Each exchange, and each error-text lookup, holds
 * an ExchangeArbiter turn from ConnectionArbiter for its whole length. An exchange first checks
 * that the copied line still has a handle and belongs to the current driver generation, then runs
 * ModuleCommand. Otherwise it returns kEntryAbsent with a fixed Czech text. CopyOfConnection
 * produces lines stamped with the current generation.
 */
#include "comm/ArbitratedExchange.h"

#include "LibraryCodes.h"
#include "comm/DriverLayer.h"
#include "comm/ExchangeArbiter.h"
#include "comm/ModuleCommand.h"
#include "core/TData.h"

namespace zk {
namespace {

constexpr const char* kTextNoConnection = "Připojení k modulu není inicializováno.";

bool LineValid(const ConnectionLine& line) {
    // A line without a Generation is checked only for its handle. A line with one must match the
    // current DriverGeneration, so a line copied before the library was reopened is refused.
    return line.Handle != 0 && (!line.Generation || *line.Generation == DriverGeneration());
}

}  // namespace

ConnectionLine CopyOfConnection(const TData& data) {
    ConnectionLine line;
    line.Kind = data.InterfaceType;
    // Handle 0 marks a connection that cannot be used. The line is still stamped with the current
    // generation.
    line.Handle = ConnectionUsable(data) ? data.DriverHandle : 0;
    line.Generation = DriverGeneration();
    return line;
}

ModuleReply ArbitratedExchange(const ConnectionLine& line, std::uint8_t address,
                               std::uint8_t command, std::uint8_t parameter,
                               const FrameData& request) {
    const ExchangeArbiter::Turn turn(ConnectionArbiter());
    ModuleReply reply;
    if (!LineValid(line)) {
        // Nothing is sent: never a success with the request's bytes.
        reply.Status = static_cast<std::uint8_t>(zkdrv::kEntryAbsent);
        reply.Text = kTextNoConnection;
    } else {
        reply.Data = request;
        SlotBuffer slots{};
        ModuleCommand(line.Kind, line.Handle, address, command, parameter, reply.Data, reply.Status,
                      slots);
        if (reply.Status != 0) {
            // On failure the data is cleared, so a failed exchange never returns the request's
            // bytes as if they were a reply.
            reply.Data = {};
            reply.Text = DriverErrorString(line.Kind, reply.Status);
        }
    }
    return reply;
}

std::string ArbitratedErrorText(const ConnectionLine& line, std::uint8_t status) {
    const ExchangeArbiter::Turn turn(ConnectionArbiter());
    // The text lookup also takes a turn, so it never runs alongside an exchange on another thread.
    return DriverErrorString(line.Kind, status);
}

}  // namespace zk
