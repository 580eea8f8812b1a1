// zkmodsim's command line: the input, split at NUL bytes, is the argument
// list. Whatever is accepted must be within the documented ranges; whatever is
// refused must say why.

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "CommandLine.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> arguments(1);
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0)
            arguments.emplace_back();
        else
            arguments.back() += static_cast<char>(data[i]);
    }
    if (arguments.size() > 64) return -1;

    zksim::CommandLine result;
    std::string error;
    if (!zksim::ParseCommandLine(arguments, result, error)) {
        if (error.empty()) std::abort();
        return 0;
    }
    const zksim::SimulatorOptions& options = result.options;
    if (options.modules.empty()) std::abort();
    for (const zksim::ModuleSpec& module : options.modules) {
        if (module.version.empty() || module.version.size() > 4 || module.baudCode > 8)
            std::abort();
        if (module.analog.size() > 12 || module.skew.size() > 12) std::abort();
        for (const zksim::AnalogSignal& signal : module.analog)
            if (!std::isfinite(signal.level) || !std::isfinite(signal.amplitude) ||
                !(signal.periodSeconds > 0) || !(signal.noise >= 0))
                std::abort();
        for (const zksim::InputSkew& skew : module.skew)
            if (!(skew.gain > 0) || !std::isfinite(skew.gain) || !std::isfinite(skew.offset))
                std::abort();
    }
    for (const unsigned port : options.comPorts)
        if (port == 0 || port > 255) std::abort();
    for (const unsigned base : options.isaBases)
        if (base > 0xFFF) std::abort();
    for (const zksim::FaultRule& rule : options.faults.rules)
        if (!(rule.probability >= 0.0 && rule.probability <= 1.0)) std::abort();
    if (options.faults.delayMs > 600000) std::abort();
    return 0;
}
