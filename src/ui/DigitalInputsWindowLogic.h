#pragma once

#include <array>
#include <string>

#include "protocol/CommandSet.h"
#include "ui/LiveWindowLogic.h"

namespace zk {

// What the digital-input window shows: DINn's caption in Label(n + 1), its
// state "0" or "1" in Label(n + 33), four columns of eight.
struct DigitalInputsWindowState {
    std::string Caption = "Okamžité hodnoty digitálních vstupů";
    std::array<std::string, kDigitalChannelCount> ChannelCaptions;  // "DIN0" ...
    std::array<std::string, kDigitalChannelCount> Values;
    std::string Button1Caption = "Cancel";
};

// The digital-input window (TForm11): the 32 inputs, polled back to back.
class DigitalInputsWindowLogic : public LiveWindowLogic {
public:
    static constexpr unsigned kTimerIntervalMs = 10;

    DigitalInputsWindowLogic(WindowHost& host, TData* data);

    const DigitalInputsWindowState& State() const { return state_; }

    // Starts the timer.
    void FormCreate();
    // "Cancel".
    void Button1Click();
    // One poll of the inputs.
    void Timer1Timer();

private:
    DigitalInputsWindowState state_;
};

}  // namespace zk
