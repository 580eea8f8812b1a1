// zkmodsim's command line: the input, split at NUL bytes, is the argument
// list. Whatever is accepted must be within the documented ranges; whatever is
// refused must say why.

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "CommandLine.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Starts with one empty argument that the first bytes fill, and each NUL opens a new one, so
    // "a\0\0b" gives "a", "", "b"; empty input gives one empty argument.
    std::vector<std::string> arguments(1);
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0)
            arguments.emplace_back();
        else
            arguments.back() += static_cast<char>(data[i]);
    }
    // Returning -1 keeps inputs with more than 64 arguments out of the corpus.
    if (arguments.size() > 64) return -1;

    zksim::CommandLine result;
    std::string error;
    if (!zksim::ParseCommandLine(arguments, result, error)) {
        // A refusal must carry a reason; an empty one counts as a failure.
        if (error.empty()) std::abort();
        return 0;
    }
    const zksim::SimulatorOptions& options = result.Options;
    if (options.Modules.empty()) std::abort();
    for (const zksim::ModuleSpec& module : options.Modules) {
        // A version of one to four characters and a baud code of 0 to 8 are the accepted ranges.
        if (module.Version.empty() || module.Version.size() > 4 || module.BaudCode > 8)
            std::abort();
        if (module.Analog.size() > 12 || module.Skew.size() > 12) std::abort();
        for (const zksim::AnalogSignal& signal : module.Analog)
            if (!std::isfinite(signal.Level) || !std::isfinite(signal.Amplitude) ||
                !(signal.PeriodSeconds > 0) || !(signal.Noise >= 0))
                std::abort();
        for (const zksim::InputSkew& skew : module.Skew)
            if (!(skew.Gain > 0) || !std::isfinite(skew.Gain) || !std::isfinite(skew.Offset))
                std::abort();
    }
    // COM ports must be 1 to 255, and ISA bases must fit 12 bits.
    for (const unsigned port : options.ComPorts)
        if (port == 0 || port > 255) std::abort();
    for (const unsigned base : options.IsaBases)
        if (base > 0xFFF) std::abort();
    for (const zksim::FaultRule& rule : options.Faults.Rules)
        if (!(rule.Probability >= 0.0 && rule.Probability <= 1.0)) std::abort();
    // A delay of at most 600000 ms is accepted.
    if (options.Faults.DelayMs > 600000) std::abort();
    return 0;
}
