#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "ModuleBus.h"

namespace zksim {

// The module bus shared by all serving threads, and the state file that
// keeps the modules' configuration memories.
class SharedBus {
public:
    using SaveFailed = std::function<void(const std::string& reason)>;

    SharedBus(ModuleBus bus, std::string stateFile, SaveFailed saveFailed = {})
        : bus_(std::move(bus)),
          stateFile_(std::move(stateFile)),
          saveFailed_(std::move(saveFailed)) {}

    std::optional<ExchangeOutcome> Exchange(const zkwire::Frame& request,
                                            std::optional<unsigned> lineBaud);
    // After a stored configuration write, once the reply is on its way: keeps
    // the state file up to date; a failure is told to `saveFailed` at once.
    void ConfigStored();
    // Saves the state file now (no-op without one). False with a reason.
    bool Save(std::string& reason);

    void SetFaults(const FaultPlan& plan);
    std::uint64_t ExchangeCount() const;
    // `module` is the address the module answers at, else its declared one.
    std::optional<std::uint8_t> ConfigByte(std::uint8_t module, std::uint16_t address) const;
    // The analog inputs of module `module` (as ConfigByte), or of every
    // module: another signal, its period starting now, or another skew.
    // False when there is no such module or input.
    bool SetAnalogSignal(std::optional<std::uint8_t> module, unsigned input,
                         const AnalogSignal& signal);
    bool SetInputSkew(std::optional<std::uint8_t> module, unsigned input, const InputSkew& skew);
    struct AnalogSetting {
        std::uint8_t Module;  // the address it answers at
        unsigned Input;
        AnalogSignal Signal;
        InputSkew Skew;
    };
    // Input `input` (every input: nothing) of the module or every module.
    std::vector<AnalogSetting> AnalogSettings(std::optional<std::uint8_t> module,
                                              std::optional<unsigned> input) const;
    std::optional<std::uint32_t> DigitalOutputs(std::uint8_t module) const;
    std::string LastSaveError() const;

private:
    // Called with the bus locked.
    const Module* FindModule(std::uint8_t module) const;

    mutable std::mutex mutex_;
    ModuleBus bus_;
    const std::string stateFile_;
    const SaveFailed saveFailed_;
    std::mutex saveMutex_;  // orders snapshots and writes
    std::string lastSaveError_;
};

}  // namespace zksim
