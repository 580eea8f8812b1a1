/*
 * Lets several serving threads share one ModuleBus, with each bus call taking mutex_. It also
 * writes the modules' configurations to the state file. Save takes saveMutex_ and holds it through
 * the write, while holding mutex_ only to copy the configurations. Snapshots therefore reach the
 * file in the order they were taken, and exchanges are not held up by the file write. ConfigStored
 * saves after each stored write and reports a failure only when its reason differs from the last
 * one.
 */
#include "SharedBus.h"

#include "StateFile.h"

namespace zksim {

std::optional<ExchangeOutcome> SharedBus::Exchange(const zkwire::Frame& request,
                                                   std::optional<unsigned> lineBaud) {
    // The time is read before the lock, so waiting for another thread does not shift the
    // exchange's timestamp.
    const auto now = SimClock::now();
    std::lock_guard lock(mutex_);
    return bus_.Exchange(request, lineBaud, now);
}

void SharedBus::ConfigStored() {
    std::string reason;
    const bool saved = Save(reason);
    bool tell = false;
    {
        std::lock_guard lock(mutex_);
        // Only a new reason is told: the same failure on every write is reported once. A success
        // clears the record, so the next failure is told again.
        tell = !saved && reason != lastSaveError_;
        lastSaveError_ = saved ? std::string() : reason;
    }
    // The callback runs without mutex_, so a callback that calls LastSaveError or another bus
    // method does not deadlock.
    if (tell && saveFailed_) saveFailed_(reason);
}

bool SharedBus::Save(std::string& reason) {
    // Without a state file there is nothing to keep, so this counts as success.
    if (stateFile_.empty()) return true;
    // Held through the file write, so a newer snapshot is never overwritten by an older one that
    // finished later.
    std::lock_guard saving(saveMutex_);
    std::vector<StoredModule> snapshot;
    {
        std::lock_guard lock(mutex_);
        for (const Module& module : bus_.Modules())
            snapshot.push_back({module.DeclaredAddress(), module.GetModel(), module.Config()});
    }
    return SaveStateFile(stateFile_, snapshot, reason);
}

void SharedBus::SetFaults(const FaultPlan& plan) {
    std::lock_guard lock(mutex_);
    bus_.SetFaults(plan);
}

std::uint64_t SharedBus::ExchangeCount() const {
    std::lock_guard lock(mutex_);
    return bus_.ExchangeCount();
}

const Module* SharedBus::FindModule(std::uint8_t module) const {
    const Module* found = bus_.FindByBusAddress(module);
    // The address a module answers at wins. Only when none matches is the declared address tried,
    // and among several such modules the last one found is kept.
    if (found == nullptr)
        for (const Module& m : bus_.Modules())
            if (m.DeclaredAddress() == module) found = &m;
    return found;
}

std::optional<std::uint8_t> SharedBus::ConfigByte(std::uint8_t module,
                                                  std::uint16_t address) const {
    std::lock_guard lock(mutex_);
    const Module* found = FindModule(module);
    if (found == nullptr) return std::nullopt;
    return found->Config().Read(address);
}

bool SharedBus::SetAnalogSignal(std::optional<std::uint8_t> module, unsigned input,
                                const AnalogSignal& signal) {
    const auto now = SimClock::now();
    std::lock_guard lock(mutex_);
    bool set = false;
    // Every selected module is set, but the result is that of the last one; with no module
    // selected it is false.
    for (Module* found : bus_.Select(module)) set = found->SetAnalogSignal(input, signal, now);
    return set;
}

bool SharedBus::SetInputSkew(std::optional<std::uint8_t> module, unsigned input,
                             const InputSkew& skew) {
    std::lock_guard lock(mutex_);
    bool set = false;
    for (Module* found : bus_.Select(module)) set = found->SetInputSkew(input, skew);
    return set;
}

std::vector<SharedBus::AnalogSetting> SharedBus::AnalogSettings(
    std::optional<std::uint8_t> module, std::optional<unsigned> input) const {
    std::lock_guard lock(mutex_);
    std::vector<AnalogSetting> settings;
    // Each selected module gives one entry per matching input. An input number at or above
    // kSimulatedAnalogInputs matches none, and the result is empty.
    for (const Module* found : bus_.Select(module))
        for (unsigned i = 0; i < kSimulatedAnalogInputs; ++i)
            if (!input || *input == i)
                settings.push_back(
                    {found->BusAddress(), i, found->Analog().Signal(i), found->Analog().Skew(i)});
    return settings;
}

std::optional<std::uint32_t> SharedBus::DigitalOutputs(std::uint8_t module) const {
    std::lock_guard lock(mutex_);
    const Module* found = FindModule(module);
    if (found == nullptr) return std::nullopt;
    return found->DigitalOutputs();
}

std::string SharedBus::LastSaveError() const {
    std::lock_guard lock(mutex_);
    return lastSaveError_;
}

}  // namespace zksim
