#pragma once

#include <memory>
#include <string>

#include "comm/ModuleLink.h"
#include "core/TData.h"
#include "ui/WindowHost.h"

namespace zk {

// What a window that needs the module shows when there is no usable
// connection, and exchanges nothing.
inline constexpr const char* kNoConnectionText = " Připojení k modulu není inicializováno.";

// Base of every window's logic: the host, the shared record, the guard that
// keeps a window alive while one of its handlers runs, and the status line.
//
// A window made with a null record has handlers that do nothing: they run
// their body through Handle or HandleConnected, which hand it the record. A
// window that always has one takes it by reference.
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

    // The status line (panel 0) as ShowStatusLine left it.
    const std::string& StatusText() const { return status_; }

protected:
    WindowLogic(WindowHost& host, TData* data) : host_(host), record_(data) {}
    WindowLogic(WindowHost& host, TData& data) : WindowLogic(host, &data) {}

    // Put one at the top of every handler that does not run through Handle.
    class HandlerGuard {
    public:
        explicit HandlerGuard(WindowLogic& logic) : logic_(logic) { ++logic_.running_; }
        ~HandlerGuard();
        HandlerGuard(const HandlerGuard&) = delete;
        HandlerGuard& operator=(const HandlerGuard&) = delete;

    private:
        WindowLogic& logic_;
    };

    // Runs a handler's body, `body(TData&)`, with the guard held; without a
    // record nothing runs.
    template <typename Body>
    void Handle(Body&& body) {
        HandlerGuard guard(*this);
        if (record_ != nullptr) body(*record_);
    }

    // The same, and only over a usable connection; otherwise the status line
    // shows kNoConnectionText.
    template <typename Body>
    void HandleConnected(Body&& body) {
        Handle([&](TData& data) {
            if (ConnectionOrMessage(data)) body(data);
        });
    }

    // True when the record's connection is usable; otherwise the status line
    // shows kNoConnectionText.
    bool ConnectionOrMessage(const TData& data);

    // Puts the text into the status panel and paints it at once.
    void ShowStatusLine(const std::string& text);

    // A window that creates or drops its record itself (the main window).
    void SetRecord(TData* data) { record_ = data; }

    // The window's way to the module: the injected link, else one over the
    // record's connection to the connection's module address. Only with a
    // record.
    ModuleLink& Link();
    // The same to the module at `address` instead of the connection's (a
    // window that keeps the address it took when it was shown). An injected
    // link is used as it is.
    ModuleLink& LinkTo(std::uint8_t address);

    WindowHost& host_;

private:
    TData* record_;
    ModuleLink* link_ = nullptr;
    std::unique_ptr<DriverModuleLink> ownLink_;
    std::string status_;
    int running_ = 0;
    bool closePending_ = false;
};

}  // namespace zk
