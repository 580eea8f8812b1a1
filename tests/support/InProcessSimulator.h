#pragma once

// Needs zk_sim linked beside zk_test_support.

#include <memory>
#include <string>

#include "RuntimeFolderScope.h"
#include "zksim/Simulator.h"

namespace zktest {

// A module simulator in the test's own process, with its own runtime folder
// and a free UDP port, so tests run side by side. Stopped, and the folder
// removed, at the end of the scope.
class InProcessSimulator {
public:
    explicit InProcessSimulator(zksim::SimulatorOptions options = {}) {
        options.UdpPort = 0;
        sim_ = zksim::Simulator::Start(options, startError_);
    }
    ~InProcessSimulator() { Stop(); }
    InProcessSimulator(const InProcessSimulator&) = delete;
    InProcessSimulator& operator=(const InProcessSimulator&) = delete;

    bool Running() const { return sim_ != nullptr; }
    const std::string& StartError() const { return startError_; }
    // Only while Running().
    zksim::Simulator& Sim() const { return *sim_; }

    // Stops serving; the runtime folder stays until the end of the scope.
    void Stop() {
        if (sim_) sim_->Stop();
        sim_.reset();
    }

private:
    RuntimeFolderScope runtime_;
    std::string startError_;
    std::unique_ptr<zksim::Simulator> sim_;
};

}  // namespace zktest
