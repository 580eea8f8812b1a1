#pragma once

#include <optional>
#include <string>

#include "Counters.h"

namespace zksim {

// One place where the simulator listens. All endpoints are served from one
// thread (EndpointLoop), which waits for input on Fd() and for the nearest
// Deadline(). The destructor releases the endpoint and removes what it
// published in the file system.
class Endpoint {
public:
    virtual ~Endpoint() = default;
    virtual std::string Description() const = 0;

    // Waited on for input.
    virtual int Fd() const = 0;
    // Fd() is readable, or reports a fault (`fault`). False when a fault
    // brought no input: the loop leaves the endpoint alone for a while
    // rather than spin on it.
    virtual bool OnReady(bool fault) = 0;
    // When the endpoint next has work that no input brings (a held reply
    // falls due, a partial frame times out); nothing when it has none.
    virtual std::optional<SimClock::time_point> Deadline() const = 0;
    virtual void OnDeadline(SimClock::time_point now) = 0;
};

// The earlier of two times; nothing only when both are nothing.
inline std::optional<SimClock::time_point> Earliest(std::optional<SimClock::time_point> a,
                                                    std::optional<SimClock::time_point> b) {
    if (!a) return b;
    if (!b) return a;
    return *a < *b ? a : b;
}

}  // namespace zksim
