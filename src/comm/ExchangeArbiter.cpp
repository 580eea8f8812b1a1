/*
 * A fair, re-entrant lock: each new acquirer draws a ticket and waits until the served ticket
 * reaches it and nobody holds the turn.
 */
#include "comm/ExchangeArbiter.h"

namespace zk {

ExchangeArbiter::Turn::Turn(ExchangeArbiter& arbiter) : arbiter_(arbiter) { arbiter_.Acquire(); }

ExchangeArbiter::Turn::~Turn() { arbiter_.Release(); }

void ExchangeArbiter::Acquire() {
    const std::thread::id self = std::this_thread::get_id();
    std::unique_lock lock(mutex_);
    // When the owner takes the turn again, only the depth count grows, and no ticket is drawn.
    if (depth_ > 0 && owner_ == self) {
        ++depth_;
        return;
    }
    const std::uint64_t ticket = nextTicket_++;
    // The call counts as contended only when the caller actually has to wait.
    if (ticket != serving_ || depth_ > 0) {
        ++contended_;
        turnPassed_.wait(lock, [&] { return ticket == serving_ && depth_ == 0; });
    }
    owner_ = self;
    depth_ = 1;
}

void ExchangeArbiter::Release() {
    {
        std::lock_guard lock(mutex_);
        if (--depth_ > 0) return;
        owner_ = {};
        ++serving_;
    }
    // Notifies every waiter because each one waits for its own ticket number.
    turnPassed_.notify_all();
}

std::uint64_t ExchangeArbiter::Contended() const {
    std::lock_guard lock(mutex_);
    return contended_;
}

ExchangeArbiter& ConnectionArbiter() {
    // Never destroyed: a thread may still end its exchange during exit.
    static ExchangeArbiter* arbiter = new ExchangeArbiter;
    return *arbiter;
}

}  // namespace zk
