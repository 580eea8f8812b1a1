#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

#include "InProcessSimulator.h"
#include "zksim/Simulator.h"

namespace zktest {

// A test with its own in-process module simulator (see InProcessSimulator).
// The driver libraries are found next to the test program.
class SimulatorFixture : public ::testing::Test {
protected:
    void SetUp() override { StartSimulator({}); }
    void TearDown() override { simulator_.reset(); }

    void StartSimulator(const zksim::SimulatorOptions& options) {
        simulator_.emplace(options);
        ASSERT_TRUE(simulator_->Running()) << simulator_->StartError();
    }
    zksim::Simulator& Sim() const { return simulator_->Sim(); }
    std::uint16_t UdpPort() const { return Sim().UdpPort(); }

private:
    std::optional<InProcessSimulator> simulator_;
};

}  // namespace zktest
