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
    HandlerGuard guard(*this);
    if (data_ == nullptr || !ConnectionOrMessage()) return;
    const ModuleReply reply = Module().ClearStatus();
    if (!reply.Ok()) ShowFailure(reply);
}

void StatusRegisterWindowLogic::Timer1Timer() {
    HandlerGuard guard(*this);
    if (data_ == nullptr || TickRunning()) return;
    if (!ConnectionOrMessage()) return;
    TickScope tick(*this, 0);
    const ModuleReply reply = Module().ReadStatus();
    if (!reply.Ok()) {
        ShowFailure(reply);
        return;
    }
    const std::uint32_t bits = BitMap32Of(reply.Data);
    for (unsigned n = 0; n < kStatusBitCount; ++n)
        state_.Values[n] = (bits >> n & 1u) != 0 ? "1" : "0";
    ShowSuccessStatus();
}

}  // namespace zk
