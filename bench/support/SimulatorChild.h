#pragma once

// zkmodsim as a child process with its own runtime folder, serving the
// endpoints measured: the simulator as a technician runs it, a program of its
// own, so that it is measured between two processes.

#include <cstdint>
#include <string>
#include <vector>

#include "ProgramChild.h"
#include "RuntimeFolderScope.h"

namespace zkbench {

class SimulatorChild {
public:
    enum class Line { Pty, Udp };

    // The pty is published as com<comPort>; UDP listens on 127.0.0.1 only.
    // `options` go to zkmodsim after those that choose the endpoint.
    SimulatorChild(Line line, unsigned comPort, const std::vector<std::string>& options = {});
    // zkmodsim with these arguments.
    explicit SimulatorChild(const std::vector<std::string>& arguments);
    ~SimulatorChild();  // SIGTERM, then reaped
    SimulatorChild(const SimulatorChild&) = delete;
    SimulatorChild& operator=(const SimulatorChild&) = delete;

    // It printed "ready" (and its UDP port, when it serves UDP).
    bool Ready() const { return ready_; }
    std::uint16_t UdpPort() const { return udpPort_; }

private:
    zktest::RuntimeFolderScope runtime_;  // for this process and the child alike
    zktest::ProgramChild child_;          // started after the folder is set
    std::uint16_t udpPort_ = 0;
    bool ready_ = false;
};

}  // namespace zkbench
