#pragma once

#include <cstdint>
#include <string>

#include "ui/WindowLogic.h"

namespace zk {

// What the live-value windows share: the module address they take when
// shown, the connection test with its message, the one status panel and the
// timer ticks that do not nest.
class LiveWindowLogic : public WindowLogic {
public:
    // Takes the module address from the record; later changes of the record's
    // address do not reach this window.
    void FormShow();

    const std::string& StatusText() const { return status_; }
    std::uint8_t ModuleAddress() const { return address_; }
    bool TickRunning() const { return tickRunning_; }

protected:
    LiveWindowLogic(WindowHost& host, TData* data) : WindowLogic(host, data) {}

    // A tick of the window's timer. With `restartIntervalMs` the timer is
    // stopped for the tick and started again with that interval however the
    // tick ends (the next tick comes one interval after this one ended); with
    // 0 it runs on. While the scope lasts TickRunning() is true, and a tick
    // that arrives meanwhile (from a pass over pending events) returns at once.
    class TickScope {
    public:
        TickScope(LiveWindowLogic& window, unsigned restartIntervalMs);
        ~TickScope();
        TickScope(const TickScope&) = delete;
        TickScope& operator=(const TickScope&) = delete;

    private:
        LiveWindowLogic& window_;
        unsigned restartIntervalMs_;
    };

    // True when the connection is usable; otherwise the status panel shows
    // the message.
    bool ConnectionOrMessage();
    // Puts the text into the status panel and paints it at once.
    void ShowStatusLine(const std::string& text);
    // One blank and the library's text of the failed reply's status.
    void ShowFailure(const ModuleReply& reply);
    // One blank and the library's text of success (status 0).
    void ShowSuccessStatus();
    // The module at the address taken when the window was shown.
    ModuleLink& Module() { return LinkTo(address_); }

private:
    std::uint8_t address_ = 0;
    std::string status_;
    bool tickRunning_ = false;
};

}  // namespace zk
