#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "TempFolder.h"
#include "zksim/Simulator.h"

namespace zktest {

// An in-process module simulator with its own runtime folder and a free UDP
// port, so tests run side by side. The driver libraries are found next to
// the test program.
class SimulatorFixture : public ::testing::Test {
protected:
    void SetUp() override { StartSimulator({}); }
    void TearDown() override {
        if (simulator) simulator->Stop();
    }

    void StartSimulator(zksim::SimulatorOptions options) {
        setenv("XDG_RUNTIME_DIR", runtime.Path().c_str(), 1);
        options.udpPort = 0;
        std::string error;
        simulator = zksim::Simulator::Start(options, error);
        ASSERT_NE(simulator, nullptr) << error;
    }
    std::uint16_t UdpPort() const { return simulator->UdpPort(); }

    TempFolder runtime;
    std::unique_ptr<zksim::Simulator> simulator;
};

}  // namespace zktest
