/*
 * Counts running handlers so a close requested during one waits until the outermost guard ends,
 * and supplies the module link, preferring an injected link over an owned one that is created on
 * first use.
 */
#include "ui/WindowLogic.h"

namespace zk {

bool WindowLogic::RequestClose() {
    if (running_ == 0) return true;
    closePending_ = true;
    return false;
}

bool WindowLogic::ConnectionOrMessage(const TData& data) {
    if (ConnectionUsable(data)) return true;
    ShowStatusLine(kNoConnectionText);
    return false;
}

void WindowLogic::ShowStatusLine(const std::string& text) {
    status_ = text;
    host_.ShowStatus(0, text);
}

ModuleLink& WindowLogic::Link() {
    if (link_ == nullptr) {
        ownLink_ = std::make_unique<DriverModuleLink>(*record_, record_->ModuleAddress);
        link_ = ownLink_.get();
    }
    return *link_;
}

ModuleLink& WindowLogic::LinkTo(std::uint8_t address) {
    // An injected link is returned untouched; otherwise the owned link is created once and set to
    // address on every call.
    if (link_ != nullptr && link_ != ownLink_.get()) return *link_;
    if (!ownLink_) {
        ownLink_ = std::make_unique<DriverModuleLink>(*record_, address);
        link_ = ownLink_.get();
    }
    ownLink_->SetAddress(address);
    return *ownLink_;
}

WindowLogic::HandlerGuard::~HandlerGuard() {
    if (--logic_.running_ > 0 || !logic_.closePending_) return;
    logic_.closePending_ = false;
    logic_.host_.CloseWindow();
}

}  // namespace zk
