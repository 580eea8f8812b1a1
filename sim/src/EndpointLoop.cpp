/*
 * Registers the stop signal and each endpoint's descriptor on one epoll instance. Each endpoint is
 * tagged with its index and the stop signal with an all-ones tag. Run computes a timeout from the
 * per-endpoint timers, waits, serves the ready endpoints, then serves passed deadlines and ended
 * rests. An endpoint whose fault brought no input leaves epoll for kFaultRest and is added back
 * afterwards. pending_ counts the endpoints with a deadline or a rest, so in the usual case the
 * timer scans are skipped.
 */
#include "EndpointLoop.h"

#include <sys/epoll.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace zksim {

namespace {

// All ones can never equal an index into the endpoint vector.
constexpr std::uint64_t kStopTag = ~std::uint64_t{0};
constexpr int kMaxEvents = 16;
constexpr std::chrono::seconds kLongestWait{60};

bool AddToPoller(int poller, int fd, std::uint64_t tag) {
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.u64 = tag;
    return epoll_ctl(poller, EPOLL_CTL_ADD, fd, &event) == 0;
}

}  // namespace

std::unique_ptr<EndpointLoop> EndpointLoop::Open(
    const std::vector<std::unique_ptr<Endpoint>>& endpoints, const StopSignal& stop,
    std::string& reason) {
    const int poller = epoll_create1(EPOLL_CLOEXEC);
    if (poller < 0) {
        reason = std::string("epoll_create1: ") + std::strerror(errno);
        return nullptr;
    }
    // The loop is built before registration so that any early return closes the poller through its
    // destructor.
    std::unique_ptr<EndpointLoop> loop(new EndpointLoop(poller, endpoints));
    if (!AddToPoller(poller, stop.Fd(), kStopTag)) {
        reason = std::string("stop signal: ") + std::strerror(errno);
        return nullptr;
    }
    for (std::size_t index = 0; index < endpoints.size(); ++index) {
        if (!loop->Watch(index)) {
            reason = endpoints[index]->Description() + ": " + std::strerror(errno);
            return nullptr;
        }
    }
    return loop;
}

EndpointLoop::EndpointLoop(int poller, const std::vector<std::unique_ptr<Endpoint>>& endpoints)
    : poller_(poller), endpoints_(endpoints), timers_(endpoints.size()) {
    for (std::size_t index = 0; index < endpoints_.size(); ++index)
        SetDeadline(index, endpoints_[index]->Deadline());
}

EndpointLoop::~EndpointLoop() { close(poller_); }

bool EndpointLoop::Watch(std::size_t index) {
    return AddToPoller(poller_, endpoints_[index]->Fd(), index);
}

void EndpointLoop::SetDeadline(std::size_t index, std::optional<SimClock::time_point> deadline) {
    Timers& timers = timers_[index];
    const bool before = timers.Pending();
    timers.Deadline = deadline;
    // Adjusts pending_ by the change in this endpoint's Pending(). For example, setting a deadline
    // where none was adds one, and clearing the last timer subtracts one.
    pending_ = pending_ - (before ? 1 : 0) + (timers.Pending() ? 1 : 0);
}

void EndpointLoop::SetRest(std::size_t index, std::optional<SimClock::time_point> until) {
    Timers& timers = timers_[index];
    const bool before = timers.Pending();
    timers.RestingUntil = until;
    pending_ = pending_ - (before ? 1 : 0) + (timers.Pending() ? 1 : 0);
}

void EndpointLoop::Run() {
    // A paced line's deadlines are character times, 95 us at 115200 Bd; the
    // default slack of 50 us would be half of one.
    prctl(PR_SET_TIMERSLACK, 1UL);
    for (;;) {
        epoll_event events[kMaxEvents];
        const std::optional<timespec> wait = Wait();
        const int count =
            epoll_pwait2(poller_, events, kMaxEvents, wait ? &*wait : nullptr, nullptr);
        // On EINTR count is -1, so both loops below do nothing and the due timers are still
        // served.
        if (count < 0 && errno != EINTR) return;
        // All events are checked for the stop signal first, so a stop wins over any endpoint ready
        // in the same wakeup.
        for (int i = 0; i < count; ++i)
            if (events[i].data.u64 == kStopTag) return;
        for (int i = 0; i < count; ++i)
            ServeReady(static_cast<std::size_t>(events[i].data.u64),
                       (events[i].events & (EPOLLERR | EPOLLHUP)) != 0);
        ServeDue();
    }
}

std::optional<timespec> EndpointLoop::Wait() const {
    // With no deadline and no rest, the wait for input has no time limit.
    if (pending_ == 0) return std::nullopt;
    std::optional<SimClock::time_point> next;
    for (const Timers& timers : timers_)
        next = Earliest(next, Earliest(timers.Deadline, timers.RestingUntil));
    if (!next) return std::nullopt;
    // A passed time gives a zero timeout, and a far one is capped at kLongestWait. Example: 1.5 s
    // left becomes {1, 500000000}.
    const auto left = std::clamp<SimClock::duration>(*next - SimClock::now(),
                                                     SimClock::duration::zero(), kLongestWait);
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(left);
    return timespec{static_cast<time_t>(seconds.count()),
                    static_cast<long>(std::chrono::nanoseconds(left - seconds).count())};
}

void EndpointLoop::ServeReady(std::size_t index, bool fault) {
    Endpoint& endpoint = *endpoints_[index];
    // Serving may have added or sent a held reply or a partial frame, so the endpoint's deadline
    // is read again.
    if (endpoint.OnReady(fault)) {
        SetDeadline(index, endpoint.Deadline());
        return;
    }
    // Once off epoll, the faulting descriptor cannot wake the loop again until its rest ends.
    epoll_ctl(poller_, EPOLL_CTL_DEL, endpoint.Fd(), nullptr);
    SetRest(index, SimClock::now() + kFaultRest);
}

void EndpointLoop::ServeDue() {
    if (pending_ == 0) return;
    const auto now = SimClock::now();
    for (std::size_t index = 0; index < endpoints_.size(); ++index) {
        const Timers& timers = timers_[index];
        if (timers.RestingUntil && *timers.RestingUntil <= now)
            SetRest(index, Watch(index) ? std::nullopt : std::optional(now + kFaultRest));
        if (timers.Deadline && *timers.Deadline <= now) {
            // Every endpoint handled in one pass gets the single `now` read above.
            endpoints_[index]->OnDeadline(now);
            SetDeadline(index, endpoints_[index]->Deadline());
        }
    }
}

}  // namespace zksim
