/*
 * TickScope sets the tick-running flag for the life of the scope. With a non-zero interval it also
 * stops the timer when created and starts it again when destroyed, on every path out of the tick,
 * including an early return.
 */
#include "ui/LiveWindowLogic.h"

namespace zk {

void LiveWindowLogic::FormShow() {
    Handle([&](TData& data) { address_ = data.ModuleAddress; });
}

// The failure text gets the same leading blank as the other status lines.
void LiveWindowLogic::ShowFailure(const ModuleReply& reply) { ShowStatusLine(" " + reply.Text); }

void LiveWindowLogic::ShowSuccessStatus() { ShowStatusLine(" " + Module().ErrorText(0)); }

LiveWindowLogic::TickScope::TickScope(LiveWindowLogic& window, unsigned restartIntervalMs)
    : window_(window), restartIntervalMs_(restartIntervalMs) {
    window_.tickRunning_ = true;
    if (restartIntervalMs_ != 0) window_.host_.StopTimer();
}

LiveWindowLogic::TickScope::~TickScope() {
    if (restartIntervalMs_ != 0) window_.host_.StartTimer(restartIntervalMs_);
    window_.tickRunning_ = false;
}

}  // namespace zk
