#pragma once

#include <memory>

#include "comm/ModuleLink.h"
#include "core/TData.h"
#include "ui/WindowHost.h"

namespace zk {

// What a window that needs the module shows when there is no usable
// connection, and exchanges nothing.
inline constexpr const char* kNoConnectionText = " Připojení k modulu není inicializováno.";

// Base of every window's logic: the host, the shared record (null: the
// handlers do nothing) and the guard that keeps a window alive while one of
// its handlers runs.
class WindowLogic {
public:
    WindowLogic(const WindowLogic&) = delete;
    WindowLogic& operator=(const WindowLogic&) = delete;
    virtual ~WindowLogic() = default;

    // A request to close the window (close box, Escape, a close button). True
    // when the window may close now. While a handler runs, the request is kept
    // and the window is closed through the host once the outermost handler has
    // ended.
    bool RequestClose();

    bool HandlerRunning() const { return running_ > 0; }

    // Talk to the module through `link` instead of the record's connection
    // (tests, traces). The link must outlive the window.
    void UseLink(ModuleLink& link) { link_ = &link; }

protected:
    WindowLogic(WindowHost& host, TData* data) : host_(host), data_(data) {}

    // Put one at the top of every handler.
    class HandlerGuard {
    public:
        explicit HandlerGuard(WindowLogic& logic) : logic_(logic) { ++logic_.running_; }
        ~HandlerGuard();
        HandlerGuard(const HandlerGuard&) = delete;
        HandlerGuard& operator=(const HandlerGuard&) = delete;

    private:
        WindowLogic& logic_;
    };

    // The window's way to the module: the injected link, else one over the
    // record's connection to the connection's module address. Only with a
    // record.
    ModuleLink& Link();
    // The same to the module at `address` instead of the connection's (a
    // window that keeps the address it took when it was shown). An injected
    // link is used as it is.
    ModuleLink& LinkTo(std::uint8_t address);

    WindowHost& host_;
    TData* data_;

private:
    ModuleLink* link_ = nullptr;
    std::unique_ptr<DriverModuleLink> ownLink_;
    int running_ = 0;
    bool closePending_ = false;
};

}  // namespace zk
