#pragma once

// The simulator as a child process serving UDP, and the tool's record
// connected to it through the LAN converter's library, as the connection
// window leaves it.

#include <string>
#include <vector>

#include "SimulatorChild.h"
#include "core/TData.h"

namespace zkbench {

class LanConnection {
public:
    // `simulatorOptions` go to zkmodsim (faults, for instance).
    explicit LanConnection(const std::vector<std::string>& simulatorOptions = {});
    ~LanConnection();
    LanConnection(const LanConnection&) = delete;
    LanConnection& operator=(const LanConnection&) = delete;

    bool Connected() const { return zk::ConnectionUsable(data_); }
    // What went wrong, when not connected.
    const std::string& Failure() const { return failure_; }
    zk::TData& Data() { return data_; }

private:
    SimulatorChild simulator_;
    zk::TData data_;
    std::string failure_;
};

}  // namespace zkbench
