#pragma once

#include <array>
#include <string>

#include "protocol/CommandSet.h"
#include "ui/LiveWindowLogic.h"

namespace zk {

// What the analog live-values window shows. Row n of the left block is AINn
// (n = 0-5), of the right block AINn (n = 6-11); each row has the live value
// and, under the pair's label, the combined value of row n.
struct AnalogLiveWindowState {
    std::string Caption = "Okamžité hodnoty analogových vstupů";
    std::string LiveHeading = "Okamžitá hodnota";              // Label49 (left), Label51 (right)
    std::string PairHeading = "Sdružená hodnota";              // Label50 (left), Label52 (right)
    std::array<std::string, kAnalogInputCount> InputCaptions;  // Label1-12: "AIN0" ...
    std::array<std::string, kAnalogInputCount>
        PairCaptions;                                        // Label13-24: "0-1", "1-2", "2-0", ...
    std::array<std::string, kAnalogInputCount> InputValues;  // Label25-36
    std::array<std::string, kAnalogInputCount> PairValues;   // Label37-48
    std::string Button1Caption = "Cancel";
};

// The analog live-values window (TForm3): about ten times a second the twelve
// live values and the twelve combined values, each with the unit of its
// input's range (the combined value with that of the pair's first input).
class AnalogLiveWindowLogic : public LiveWindowLogic {
public:
    static constexpr unsigned kTimerIntervalMs = 100;

    AnalogLiveWindowLogic(WindowHost& host, TData* data);

    const AnalogLiveWindowState& State() const { return state_; }

    // Empties the fields, forgets the units and starts the timer.
    void FormCreate();
    // "Cancel".
    void Button1Click();
    // One refresh: the units once per opening, then the 24 values.
    void Timer1Timer();

    bool UnitsKnown() const { return unitsKnown_; }

private:
    struct Reading {
        float Value = 0;
        unsigned Decimals = 0;
    };
    using Readings = std::array<Reading, kAnalogInputCount>;

    bool ReadInputUnits();
    // The twelve registers from `firstRegister` on, each after a pass over
    // pending events. False (and the status shown) at the first failure.
    bool ReadAinValues(std::uint8_t firstRegister, Readings& readings);
    void ShowValues(const Readings& readings, std::array<std::string, kAnalogInputCount>& fields);

    AnalogLiveWindowState state_;
    std::array<std::string, kAnalogInputCount> inputUnits_;
    bool unitsKnown_ = false;
};

}  // namespace zk
