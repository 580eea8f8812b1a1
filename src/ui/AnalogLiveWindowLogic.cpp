/*
 * Shows live analog readings on a timer. FormCreate clears the cached units and fields and starts
 * the timer. Each tick reads the range units until one full read succeeds, then every input value,
 * then every pair value, filling each set of fields once it is complete. A failed exchange shows
 * the failure and ends the tick, leaving the remaining fields as an earlier tick left them.
 */
#include "ui/AnalogLiveWindowLogic.h"

#include "protocol/ConfigMap.h"
#include "protocol/RangeCode.h"
#include "ui/AinValueText.h"

namespace zk {

AnalogLiveWindowLogic::AnalogLiveWindowLogic(WindowHost& host, TData* data)
    : LiveWindowLogic(host, data) {
    for (unsigned n = 0; n < kAnalogInputCount; ++n) {
        const AinPair pair = AinPairOfRow(n);
        state_.InputCaptions[n] = "AIN" + std::to_string(n);
        state_.PairCaptions[n] = std::to_string(pair.First) + "-" + std::to_string(pair.Second);
    }
}

void AnalogLiveWindowLogic::FormCreate() {
    HandlerGuard guard(*this);
    // Clearing the units makes a reopened window read them again.
    inputUnits_ = {};
    unitsKnown_ = false;
    state_.InputValues = {};
    state_.PairValues = {};
    host_.StartTimer(kTimerIntervalMs);
}

void AnalogLiveWindowLogic::Button1Click() {
    HandlerGuard guard(*this);
    RequestClose();
}

void AnalogLiveWindowLogic::Timer1Timer() {
    HandleTick(kTimerIntervalMs, [&] {
        // A failed unit read is retried on the next tick; once read, units stay until FormCreate.
        if (!unitsKnown_ && !ReadInputUnits()) return;

        Readings inputs;
        if (!ReadAinValues(regAinValue, inputs)) return;
        ShowValues(inputs, state_.InputValues);

        Readings pairs;
        if (!ReadAinValues(regAinPairValue, pairs)) return;
        // Row k combines AINk with its neighbour and has AINk's unit.
        ShowValues(pairs, state_.PairValues);

        ShowSuccessStatus();
    });
}

bool AnalogLiveWindowLogic::ReadInputUnits() {
    std::array<std::string, kAnalogInputCount> units;
    for (unsigned n = 0; n < kAnalogInputCount; ++n) {
        // Pending window events are handled before each exchange, not only between ticks.
        host_.ProcessPendingEvents();
        const ModuleReply reply = Module().ReadCell(AinRangeCell(n));
        if (!reply.Ok()) {
            ShowFailure(reply);
            return false;
        }
        units[n] = RangeUnit(ConfigValueOf(reply.Data));
    }
    // Units are stored only after every input answered, so a partial failure keeps the previous
    // set.
    inputUnits_ = units;
    unitsKnown_ = true;
    return true;
}

bool AnalogLiveWindowLogic::ReadAinValues(std::uint8_t firstRegister, Readings& readings) {
    for (unsigned n = 0; n < kAnalogInputCount; ++n) {
        host_.ProcessPendingEvents();
        const ModuleReply reply =
            Module().ReadRegister(static_cast<std::uint8_t>(firstRegister + n));
        if (!reply.Ok()) {
            ShowFailure(reply);
            return false;
        }
        readings[n] = {static_cast<float>(ScaledValueOf(reply.Data)), ScaledDecimalsOf(reply.Data)};
    }
    return true;
}

void AnalogLiveWindowLogic::ShowValues(const Readings& readings,
                                       std::array<std::string, kAnalogInputCount>& fields) {
    const std::string separator = host_.DecimalSeparator();
    for (unsigned n = 0; n < kAnalogInputCount; ++n)
        fields[n] =
            FormatAinValue(readings[n].Value, readings[n].Decimals, inputUnits_[n], separator);
}

}  // namespace zk
