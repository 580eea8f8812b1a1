/*
 * Carries out one accepted command on its module and builds its reply. An output command merges
 * the commanded bits into the gateway's known output word and writes the whole word. A counter
 * command writes, then reads both counters back and compares the commanded one with what its
 * action should have left.
 */
#include "gate/CommandExecution.h"

#include "comm/ModuleLink.h"
#include "protocol/CommandSet.h"
#include "service/ModuleIo.h"

namespace zk::gate {
namespace {

// Takes the reply by value so its id and command text carry over into the failed reply it returns.
CommandReply Failed(CommandReply reply, const ServiceResult& result) {
    reply.Outcome = CommandOutcome::Failed;
    reply.Code = result.Status;
    reply.Text = result.Text;
    return reply;
}

}  // namespace

CommandReply ExecuteCommand(ModuleLink& link, const Command& command, std::uint32_t& outputs) {
    CommandReply reply;
    reply.Id = command.Id;
    reply.What = command.Text();
    if (command.Kind == CommandKind::Outputs) {
        // Only masked bits change: outputs 0110, Mask 0011 and States 0001 give 0100 | 0001 =
        // 0101.
        const std::uint32_t wanted = (outputs & ~command.Mask) | (command.States & command.Mask);
        const ServiceResult written = WriteDigitalOutputs(link, wanted);
        reply.Time = WallClock::now();
        if (!written.Ok()) return Failed(reply, written);
        // The known word changes only after a successful write, so a failed write leaves it as it
        // was.
        outputs = wanted;
        reply.Code = 0;
        reply.Text = link.ErrorText(0);
        return reply;
    }

    const std::uint8_t bit = CounterBit(command.Counter);
    ServiceResult written;
    switch (command.Action) {
        case CounterAction::Start:
        case CounterAction::Stop:
            written = SetCountersRunning(link, bit, command.Action == CounterAction::Start);
            break;
        case CounterAction::Clear:
            written = ClearCounters(link, bit);
            break;
        case CounterAction::Preset:
            written = PresetCounter(link, command.Counter, command.Value);
            break;
    }
    if (!written.Ok()) {
        reply.Time = WallClock::now();
        return Failed(reply, written);
    }
    CounterReading reading;
    const ServiceResult read = ReadCounters(link, reading);
    reply.Time = WallClock::now();
    if (!read.Ok()) return Failed(reply, read);
    const std::uint32_t value = command.Counter == 0 ? reading.Counter0 : reading.Counter1;
    const bool running = (reading.Running & bit) != 0;
    reply.ReadBackValue = value;
    reply.ReadBackRunning = running;
    reply.Code = 0;
    reply.Text = link.ErrorText(0);

    bool agrees = true;
    if (command.Action == CounterAction::Start || command.Action == CounterAction::Stop) {
        agrees = running == (command.Action == CounterAction::Start);
    } else {
        const std::uint32_t expected = command.Action == CounterAction::Preset ? command.Value : 0;
        // Unsigned subtraction: a running counter preset to 1000 and read as 1500 gives 500 and
        // agrees; a reading below the expected value wraps to a huge difference and does not.
        agrees = value == expected || (running && value - expected < kCountedOnLimit);
    }
    // A mismatch keeps code 0 and the read-back fields; only the outcome and text change.
    if (!agrees) {
        reply.Outcome = CommandOutcome::Mismatch;
        reply.Text = "zpětně přečteno: CNT" + std::to_string(command.Counter) + " = " +
                     std::to_string(value) + (running ? ", běží" : ", stojí");
    }
    return reply;
}

}  // namespace zk::gate
