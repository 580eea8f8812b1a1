#include "ui/LiveWindowLogic.h"

namespace zk {

void LiveWindowLogic::FormShow() {
    HandlerGuard guard(*this);
    if (data_ == nullptr) return;
    address_ = data_->ModuleAddress;
}

bool LiveWindowLogic::ConnectionOrMessage() {
    if (ConnectionUsable(*data_)) return true;
    ShowStatusLine(kNoConnectionText);
    return false;
}

void LiveWindowLogic::ShowStatusLine(const std::string& text) {
    status_ = text;
    host_.ShowStatus(0, text);
}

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
