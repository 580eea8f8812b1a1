#pragma once

#include <array>
#include <string>

#include "protocol/CommandSet.h"
#include "ui/LiveWindowLogic.h"

namespace zk {

// What the status-register window shows: bit n's label in Label(n + 1), its
// state "0" or "1" in Label(n + 33), four columns of eight.
struct StatusRegisterWindowState {
    std::string Caption = "Status registr";
    std::array<std::string, kStatusBitCount> BitCaptions;  // "---", "FN", "PRF", ...
    std::array<std::string, kStatusBitCount> Values;
    std::string Button2Caption = "Vynulovat";
    std::string Button1Caption = "Cancel";
};

// The status-register window (TForm15): the 32 status bits, polled back to
// back, and clearing the register. Its timer runs through the polls; the
// toolkit delivers a tick that fell due meanwhile once afterwards.
class StatusRegisterWindowLogic : public LiveWindowLogic {
public:
    static constexpr unsigned kTimerIntervalMs = 10;

    StatusRegisterWindowLogic(WindowHost& host, TData* data);

    const StatusRegisterWindowState& State() const { return state_; }

    // Starts the timer.
    void FormCreate();
    // "Cancel".
    void Button1Click();
    // "Vynulovat": clears the register; the next poll shows it.
    void Button2Click();
    // One poll of the register.
    void Timer1Timer();

private:
    StatusRegisterWindowState state_;
};

}  // namespace zk
