#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "FaultDecider.h"
#include "Module.h"
#include "protocol/WireFormat.h"

namespace zksim {

// How a request reached the bus; the wire form of the reply follows from it.
enum class Protocol { Trelbus, Modbus, Datagram };

struct ExchangeOutcome {
    zkwire::Frame Reply{};              // what the module answered
    std::optional<zksim::Fault> Fault;  // what goes wrong on the way back
    bool ConfigStored = false;          // a configuration cell was written
    unsigned DelayMs = 0;               // DelayedReply: how late
};

// All modules of the simulator, reachable by their bus address from every
// transport. Not thread-safe: the caller serialises access.
class ModuleBus {
public:
    ModuleBus(std::vector<Module> modules, FaultPlan plan);

    // Nothing when no module has the request's address, or when the line's
    // speed (if the transport knows it) is not the module's: such a request is
    // not an exchange and is not counted.
    std::optional<ExchangeOutcome> Exchange(const zkwire::Frame& request,
                                            std::optional<unsigned> lineBaud,
                                            SimClock::time_point now);

    void SetFaults(const FaultPlan& plan) { faults_ = FaultDecider(plan); }
    const FaultPlan& Faults() const { return faults_.Plan(); }
    std::uint64_t ExchangeCount() const { return exchanges_; }
    const Module* FindByBusAddress(std::uint8_t address) const;
    const std::vector<Module>& Modules() const { return modules_; }
    // The module answering at `address`, else the one declared with it.
    Module* FindByAnyAddress(std::uint8_t address);
    // That module (none when there is none), or every module.
    std::vector<Module*> Select(std::optional<std::uint8_t> address);
    std::vector<const Module*> Select(std::optional<std::uint8_t> address) const {
        const std::vector<Module*> selected = const_cast<ModuleBus*>(this)->Select(address);
        return {selected.begin(), selected.end()};
    }

private:
    Module* FindMutable(std::uint8_t address);

    std::vector<Module> modules_;
    FaultDecider faults_;
    std::uint64_t exchanges_ = 0;
};

}  // namespace zksim
