#pragma once

#include <time.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Endpoint.h"
#include "StopSignal.h"

namespace zksim {

// Serves every endpoint from the one thread that calls Run: it waits on all
// their descriptors, the stop signal and the nearest deadline at once. The
// endpoints share one bus anyway, and a start that spawns one thread per
// endpoint leaves the scheduler of a small machine spreading a client's
// first exchanges over its processors at several times their cost.
class EndpointLoop {
public:
    // How long an endpoint whose descriptor reported a fault without input is left alone.
    static constexpr std::chrono::milliseconds kFaultRest{50};

    // Null and a reason when the descriptors cannot be waited on. The
    // endpoints and the signal must outlive the loop.
    static std::unique_ptr<EndpointLoop> Open(
        const std::vector<std::unique_ptr<Endpoint>>& endpoints, const StopSignal& stop,
        std::string& reason);
    ~EndpointLoop();
    EndpointLoop(const EndpointLoop&) = delete;
    EndpointLoop& operator=(const EndpointLoop&) = delete;

    // Serves until the stop signal is raised.
    void Run();

private:
    EndpointLoop(int poller, const std::vector<std::unique_ptr<Endpoint>>& endpoints);
    bool Watch(std::size_t index);
    // Until the nearest deadline or end of a rest; nothing = no limit.
    std::optional<timespec> Wait() const;
    void ServeReady(std::size_t index, bool fault);
    // Deadlines that have passed, and rests that are over.
    void ServeDue();

    struct Timers {
        // The endpoint's Deadline(), kept since it last did work: only its own work changes it.
        std::optional<SimClock::time_point> Deadline;
        std::optional<SimClock::time_point> RestingUntil;  // taken off the poller until then
        bool Pending() const { return Deadline || RestingUntil; }
    };
    void SetDeadline(std::size_t index, std::optional<SimClock::time_point> deadline);
    void SetRest(std::size_t index, std::optional<SimClock::time_point> until);

    int poller_;
    const std::vector<std::unique_ptr<Endpoint>>& endpoints_;
    std::vector<Timers> timers_;
    std::size_t pending_ = 0;  // endpoints with a deadline or a rest: none is the usual case
};

}  // namespace zksim
