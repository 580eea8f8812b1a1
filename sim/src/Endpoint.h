#pragma once

#include <string>

#include "StopSignal.h"

namespace zksim {

// One place where the simulator listens. Serve runs on its own thread until
// the stop signal is raised; the destructor releases the endpoint and removes
// what it published in the file system.
class Endpoint {
public:
    virtual ~Endpoint() = default;
    virtual void Serve(const StopSignal& stop) = 0;
    virtual std::string Description() const = 0;
};

}  // namespace zksim
