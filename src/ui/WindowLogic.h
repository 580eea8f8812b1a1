#pragma once

#include "core/TData.h"
#include "ui/WindowHost.h"

namespace zk {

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

    WindowHost& host_;
    TData* data_;

private:
    int running_ = 0;
    bool closePending_ = false;
};

}  // namespace zk
