#pragma once

#include <cstdint>
#include <optional>

namespace zksim {

// The 32 outputs and 32 inputs. The output register holds the logical states
// written by the tool; a set DOUT negation bit inverts the terminal. Inputs
// come from a fixed pattern or from the output terminals (loop-back); a set
// DIN negation bit inverts what the register shows.
class DigitalIo {
public:
    DigitalIo(std::optional<std::uint32_t> inputPattern, std::uint32_t initialOutputs)
        : inputPattern_(inputPattern), outputs_(initialOutputs) {}

    void WriteOutputs(std::uint32_t logical) { outputs_ = logical; }
    std::uint32_t Outputs() const { return outputs_; }
    std::uint32_t OutputTerminals(std::uint32_t doutNegation) const {
        return outputs_ ^ doutNegation;
    }
    std::uint32_t ReadInputs(std::uint32_t dinNegation, std::uint32_t doutNegation) const {
        const std::uint32_t terminals =
            inputPattern_ ? *inputPattern_ : OutputTerminals(doutNegation);
        return terminals ^ dinNegation;
    }

private:
    std::optional<std::uint32_t> inputPattern_;
    std::uint32_t outputs_;
};

}  // namespace zksim
