/*
 * Holds the process-wide trace state: one ring created at the first start and never freed, an on
 * flag, and a per-thread caller name that falls back to the program name. The names are interned,
 * so records can keep the pointers.
 */
#include "comm/ProcessTrace.h"

#include <atomic>
#include <chrono>
#include <mutex>

#include "comm/InternText.h"

namespace zk {
namespace detail {
std::atomic<bool> traceOn{false};
}

namespace {

std::atomic<TraceRing*> ring{nullptr};
std::atomic<const char*> programName{""};
thread_local const char* threadCaller = nullptr;

}  // namespace

void StartTrace(std::size_t capacity) {
    static std::mutex mutex;
    const std::lock_guard lock(mutex);
    // Under the mutex only the first call creates the ring; a later call keeps it, and its
    // capacity is ignored.
    if (ring.load() == nullptr) ring.store(new TraceRing(capacity));
    detail::traceOn.store(true);
}

void StopTrace() { detail::traceOn.store(false); }

TraceRing* ProcessTraceRing() { return ring.load(std::memory_order_acquire); }

std::uint64_t TraceNowUs() {
    using namespace std::chrono;
    return static_cast<std::uint64_t>(
        duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count());
}

void SetTraceProgramName(std::string_view name) { programName.store(InternText(name)); }

const char* CurrentTraceCaller() {
    return threadCaller != nullptr ? threadCaller : programName.load(std::memory_order_relaxed);
}

// The constructor saves the previous caller and the destructor restores it, so nested scopes
// unwind in order.
TraceCallerScope::TraceCallerScope(std::string_view caller) : previous_(threadCaller) {
    threadCaller = InternText(caller);
}

TraceCallerScope::~TraceCallerScope() { threadCaller = previous_; }

}  // namespace zk
