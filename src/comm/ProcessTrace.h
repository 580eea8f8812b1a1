#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "comm/TraceRecord.h"
#include "comm/TraceRing.h"

namespace zk {

inline constexpr std::size_t kDefaultTraceCapacity = 1'000'000;

// The program's trace of its driver-layer calls. Off until started; while it
// is off a call costs one relaxed atomic load.

// Starts recording into a ring of `capacity` records. A trace already on is
// kept as it is (its capacity included).
void StartTrace(std::size_t capacity = kDefaultTraceCapacity);
// Recording stops; the ring stays readable.
void StopTrace();

inline bool TraceOn();

// The ring, or null before the first StartTrace. Never destroyed.
TraceRing* ProcessTraceRing();

// Microseconds on the monotonic clock.
std::uint64_t TraceNowUs();

// The caller a record names: the innermost scope on this thread, else the
// program's name.
void SetTraceProgramName(std::string_view name);
const char* CurrentTraceCaller();

// Names the caller of the calls this thread makes in its scope (a window, a
// sampling thread, a command).
class TraceCallerScope {
public:
    explicit TraceCallerScope(std::string_view caller);
    ~TraceCallerScope();
    TraceCallerScope(const TraceCallerScope&) = delete;
    TraceCallerScope& operator=(const TraceCallerScope&) = delete;

private:
    const char* previous_;
};

namespace detail {
extern std::atomic<bool> traceOn;
}

inline bool TraceOn() { return detail::traceOn.load(std::memory_order_relaxed); }

}  // namespace zk
