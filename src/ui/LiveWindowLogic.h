#pragma once

#include <cstdint>
#include <string>

#include "ui/WindowLogic.h"

namespace zk {

// What the live-value windows share: the module address they take when
// shown, the one status panel with the library's texts and the timer ticks
// that do not nest.
class LiveWindowLogic : public WindowLogic {
public:
    // Takes the module address from the record; later changes of the record's
    // address do not reach this window.
    void FormShow();

    std::uint8_t ModuleAddress() const { return address_; }
    bool TickRunning() const { return tickRunning_; }

protected:
    LiveWindowLogic(WindowHost& host, TData* data) : WindowLogic(host, data) {}
    LiveWindowLogic(WindowHost& host, TData& data) : WindowLogic(host, data) {}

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

    // Runs a timer tick's body, `body()`, as a handler over a usable
    // connection, inside a TickScope; a tick that arrives while one runs
    // returns at once.
    template <typename Body>
    void HandleTick(unsigned restartIntervalMs, Body&& body) {
        if (TickRunning()) return;
        HandleConnected([&](TData&) {
            TickScope tick(*this, restartIntervalMs);
            body();
        });
    }

    // One blank and the library's text of the failed reply's status.
    void ShowFailure(const ModuleReply& reply);
    // One blank and the library's text of success (status 0).
    void ShowSuccessStatus();
    // The module at the address taken when the window was shown.
    ModuleLink& Module() { return LinkTo(address_); }

private:
    std::uint8_t address_ = 0;
    bool tickRunning_ = false;
};

}  // namespace zk
