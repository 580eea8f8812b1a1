/*
 * Polls the module's status register on each timer tick and mirrors its bits as "0"/"1" texts, all
 * starting at "0". Button2Click clears the register through the same module link; a failure of
 * either request goes through ShowFailure.
 */
#include "ui/StatusRegisterWindowLogic.h"

namespace zk {

StatusRegisterWindowLogic::StatusRegisterWindowLogic(WindowHost& host, TData* data)
    : LiveWindowLogic(host, data) {
    for (unsigned n = 0; n < kStatusBitCount; ++n) {
        state_.BitCaptions[n] = StatusBitLabel(n);
        state_.Values[n] = "0";
    }
}

void StatusRegisterWindowLogic::FormCreate() {
    HandlerGuard guard(*this);
    host_.StartTimer(kTimerIntervalMs);
}

void StatusRegisterWindowLogic::Button1Click() {
    HandlerGuard guard(*this);
    RequestClose();
}

void StatusRegisterWindowLogic::Button2Click() {
    HandleConnected([&](TData&) {
        const ModuleReply reply = Module().ClearStatus();
        if (!reply.Ok()) ShowFailure(reply);
    });
}

void StatusRegisterWindowLogic::Timer1Timer() {
    HandleTick(0, [&] {
        const ModuleReply reply = Module().ReadStatus();
        if (!reply.Ok()) return ShowFailure(reply);
        const std::uint32_t bits = BitMap32Of(reply.Data);
        // Bit n of the 32-bit map becomes Values[n]. For example, a map of 0x5 sets Values[0] and
        // Values[2] to "1".
        for (unsigned n = 0; n < kStatusBitCount; ++n)
            state_.Values[n] = (bits >> n & 1u) != 0 ? "1" : "0";
        ShowSuccessStatus();
    });
}

}  // namespace zk
