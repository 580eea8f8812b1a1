#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

namespace zk {

// The program's connection is one line: on a serial bus two requests must
// never overlap, and the driver library keeps process-wide state. Every
// caller (a window on the user-interface thread, the trend's sampling
// thread, a search, a backup) takes a turn here for each call into the
// library. Turns are granted in the order they were asked for, so a caller
// that asks again at once (a trend sampling as fast as the line allows)
// gets the line only after every caller already waiting.
//
// A thread that holds the turn may take it again (a driver call inside an
// exchange); the turn passes on when its outermost holder lets it go.
class ExchangeArbiter {
public:
    ExchangeArbiter() = default;
    ExchangeArbiter(const ExchangeArbiter&) = delete;
    ExchangeArbiter& operator=(const ExchangeArbiter&) = delete;

    // Holds the line for its scope.
    class Turn {
    public:
        explicit Turn(ExchangeArbiter& arbiter);
        ~Turn();
        Turn(const Turn&) = delete;
        Turn& operator=(const Turn&) = delete;

    private:
        ExchangeArbiter& arbiter_;
    };

    // Turns granted to a caller that had to wait for another one.
    std::uint64_t Contended() const;

private:
    void Acquire();
    void Release();

    mutable std::mutex mutex_;
    std::condition_variable turnPassed_;
    std::uint64_t nextTicket_ = 0;
    std::uint64_t serving_ = 0;
    std::thread::id owner_;
    unsigned depth_ = 0;
    std::uint64_t contended_ = 0;
};

// The arbiter of the program's connection (the process-wide driver library).
ExchangeArbiter& ConnectionArbiter();

}  // namespace zk
