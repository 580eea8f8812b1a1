#pragma once

#include <array>
#include <string>

#include "protocol/CommandSet.h"
#include "ui/LiveWindowLogic.h"

namespace zk {

// What the digital-output window shows: DOUTn's box is CheckBox(n + 1), four
// columns of eight. The boxes show what the user means to write, not what
// the module holds.
struct DigitalOutputsWindowState {
    std::string Caption = "Zápis na digitální výstupy";
    std::array<std::string, kDigitalChannelCount> CheckBoxCaptions;  // "DOUT0" ...
    std::array<bool, kDigitalChannelCount> CheckBoxChecked{};
    std::string Button1Caption = "Zapsat";
    std::string Button2Caption = "Cancel";
};

// The digital-output window (TForm9): all 32 outputs set in one write.
class DigitalOutputsWindowLogic : public LiveWindowLogic {
public:
    DigitalOutputsWindowLogic(WindowHost& host, TData* data);

    const DigitalOutputsWindowState& State() const { return state_; }
    // The view's way to store the boxes the user ticked.
    DigitalOutputsWindowState& Input() { return state_; }

    // "Zapsat": every output to its box's state, an unticked box switching
    // its output off.
    void Button1Click();
    // "Cancel".
    void Button2Click();

private:
    DigitalOutputsWindowState state_;
};

}  // namespace zk
