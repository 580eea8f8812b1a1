/*
 * Each tick reads the digital-input register once and shows each channel's bit as "0" or "1".
 * Because the timer is stopped during the exchange, the next poll comes one interval after this
 * one ended.
 */
#include "ui/DigitalInputsWindowLogic.h"

namespace zk {

DigitalInputsWindowLogic::DigitalInputsWindowLogic(WindowHost& host, TData* data)
    : LiveWindowLogic(host, data) {
    for (unsigned n = 0; n < kDigitalChannelCount; ++n) {
        state_.ChannelCaptions[n] = "DIN" + std::to_string(n);
        state_.Values[n] = "0";
    }
}

void DigitalInputsWindowLogic::FormCreate() {
    HandlerGuard guard(*this);
    host_.StartTimer(kTimerIntervalMs);
}

void DigitalInputsWindowLogic::Button1Click() {
    HandlerGuard guard(*this);
    RequestClose();
}

void DigitalInputsWindowLogic::Timer1Timer() {
    HandleTick(kTimerIntervalMs, [&] {
        const ModuleReply reply = Module().ReadRegister(regDigitalIo);
        if (!reply.Ok()) return ShowFailure(reply);
        const std::uint32_t inputs = BitMap32Of(reply.Data);
        for (unsigned n = 0; n < kDigitalChannelCount; ++n)
            state_.Values[n] = (inputs >> n & 1u) != 0 ? "1" : "0";
        ShowSuccessStatus();
    });
}

}  // namespace zk
