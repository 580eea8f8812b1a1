/*
 * Holds every module and routes a request frame to the module whose bus address it names. The
 * fault plan is asked before the module answers, so a refused configuration write is never stored.
 * Only requests that reach a module at the right line speed count as exchanges.
 */
#include "ModuleBus.h"

#include <utility>

#include "protocol/BaudCode.h"
#include "protocol/CommandSet.h"

namespace zksim {

ModuleBus::ModuleBus(std::vector<Module> modules, FaultPlan plan)
    : modules_(std::move(modules)), faults_(std::move(plan)) {}

// When two modules share a bus address, the first in vector order wins.
const Module* ModuleBus::FindByBusAddress(std::uint8_t address) const {
    for (const Module& module : modules_)
        if (module.BusAddress() == address) return &module;
    return nullptr;
}

Module* ModuleBus::FindMutable(std::uint8_t address) {
    for (Module& module : modules_)
        if (module.BusAddress() == address) return &module;
    return nullptr;
}

// Bus address is tried first, so a module answering at the address is preferred over one only
// declared with it.
Module* ModuleBus::FindByAnyAddress(std::uint8_t address) {
    if (Module* module = FindMutable(address)) return module;
    for (Module& module : modules_)
        if (module.DeclaredAddress() == address) return &module;
    return nullptr;
}

std::vector<Module*> ModuleBus::Select(std::optional<std::uint8_t> address) {
    std::vector<Module*> selected;
    if (address) {
        if (Module* module = FindByAnyAddress(*address)) selected.push_back(module);
        return selected;
    }
    for (Module& module : modules_) selected.push_back(&module);
    return selected;
}

std::optional<ExchangeOutcome> ModuleBus::Exchange(const zkwire::Frame& request,
                                                   std::optional<unsigned> lineBaud,
                                                   SimClock::time_point now) {
    Module* module = FindMutable(request[0]);
    if (module == nullptr) return std::nullopt;
    // When the transport does not know the line speed, the speed check is skipped.
    if (lineBaud && *lineBaud != zk::BaudOfCode(module->BusBaudCode())) return std::nullopt;
    ++exchanges_;
    const bool configWrite = request[1] == zk::cmdWriteConfig;
    ExchangeOutcome outcome;
    outcome.Fault = faults_.Decide(configWrite);
    const bool refuse = outcome.Fault == Fault::RefuseConfigWrite;
    outcome.Reply = module->Handle(request, now, refuse);
    outcome.ConfigStored = configWrite && !refuse;
    // A delay length is drawn only for the delayed-reply fault, so other faults consume no delay
    // values.
    if (outcome.Fault == Fault::DelayedReply) outcome.DelayMs = faults_.NextDelayMs();
    return outcome;
}

}  // namespace zksim
