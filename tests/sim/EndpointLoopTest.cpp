/*
 * Tests EndpointLoop, which serves endpoints' descriptors and deadlines on its own thread until
 * its StopSignal is raised. PipeEndpoint puts a non-blocking pipe behind the Endpoint interface
 * and counts the loop's calls. RunningLoop opens the loop, runs it on a thread and stops it by
 * raising the signal and joining. The tests check that a hung-up descriptor is rested rather than
 * polled in a spin while another is served. They also check that a deadline fires once, never
 * before its time.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "EndpointLoop.h"

namespace zksim {
namespace {

using namespace std::chrono_literals;

// An endpoint on the read end of a pipe that counts what the loop asks of it.
class PipeEndpoint final : public Endpoint {
public:
    PipeEndpoint() {
        int ends[2];
        // Non-blocking, so the read in OnReady returns at once on an empty pipe. If pipe2 fails,
        // both ends stay -1.
        if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) == 0) {
            readEnd_ = ends[0];
            writeEnd_ = ends[1];
        }
    }
    ~PipeEndpoint() override {
        CloseWriteEnd();
        if (readEnd_ >= 0) close(readEnd_);
    }
    PipeEndpoint(const PipeEndpoint&) = delete;
    PipeEndpoint& operator=(const PipeEndpoint&) = delete;

    // The read end then reports a hang-up that no read clears.
    void CloseWriteEnd() {
        if (writeEnd_ >= 0) close(writeEnd_);
        writeEnd_ = -1;
    }
    void Send(std::uint8_t byte) { ASSERT_EQ(write(writeEnd_, &byte, 1), 1); }
    void HoldUntil(SimClock::time_point due) { due_ = due; }

    std::string Description() const override { return "pipe"; }
    int Fd() const override { return readEnd_; }
    // Returns false only when the loop reports a fault and the read brings nothing, as after a
    // hang-up when read returns 0. The loop thus sees that the endpoint could not clear the
    // condition.
    bool OnReady(bool fault) override {
        ++ReadyCalls;
        std::uint8_t buffer[16];
        const ssize_t size = read(readEnd_, buffer, sizeof buffer);
        if (size > 0) Received += static_cast<int>(size);
        return size > 0 || !fault;
    }
    std::optional<SimClock::time_point> Deadline() const override { return due_; }
    // Clearing due_ makes Deadline empty, so a second firing without a new HoldUntil is counted.
    void OnDeadline(SimClock::time_point now) override {
        if (due_ && now < *due_) ++EarlyDeadlines;
        ++Deadlines;
        due_.reset();
    }

    // Atomic because the loop thread writes these while the test thread reads them.
    std::atomic<int> ReadyCalls{0};
    std::atomic<int> Received{0};
    std::atomic<int> Deadlines{0};
    std::atomic<int> EarlyDeadlines{0};

private:
    int readEnd_ = -1;
    int writeEnd_ = -1;
    std::optional<SimClock::time_point> due_;
};

// Runs a loop over the endpoints on its own thread for the length of a test.
class RunningLoop {
public:
    explicit RunningLoop(const std::vector<std::unique_ptr<Endpoint>>& endpoints) {
        std::string reason;
        loop_ = EndpointLoop::Open(endpoints, stop_, reason);
        EXPECT_TRUE(loop_) << reason;
        // Stop in the destructor joins the thread before loop_ and stop_ are destroyed, since the
        // lambda uses this.
        if (loop_) thread_ = std::thread([this] { loop_->Run(); });
    }
    ~RunningLoop() { Stop(); }
    void Stop() {
        stop_.Raise();
        if (thread_.joinable()) thread_.join();
    }

private:
    StopSignal stop_;
    std::unique_ptr<EndpointLoop> loop_;
    std::thread thread_;
};

template <typename Condition>
bool WaitUntil(Condition condition) {
    // Polls every 5 ms and gives up after 10 s, so a hung loop fails the test instead of blocking
    // it.
    const auto giveUp = std::chrono::steady_clock::now() + 10s;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > giveUp) return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

TEST(EndpointLoop, HungUpDescriptorIsRestedWhileTheOthersAreServed) {
    std::vector<std::unique_ptr<Endpoint>> endpoints;
    endpoints.push_back(std::make_unique<PipeEndpoint>());
    endpoints.push_back(std::make_unique<PipeEndpoint>());
    auto& hungUp = static_cast<PipeEndpoint&>(*endpoints[0]);
    auto& healthy = static_cast<PipeEndpoint&>(*endpoints[1]);
    hungUp.CloseWriteEnd();

    RunningLoop running(endpoints);
    // Ten rests long, so a loop that spins on the hung-up descriptor would call it far more than
    // 40 times.
    std::this_thread::sleep_for(10 * EndpointLoop::kFaultRest);
    healthy.Send(7);
    EXPECT_TRUE(WaitUntil([&] { return healthy.Received == 1; }));
    running.Stop();
    // Spinning would ask it thousands of times; resting, about once per rest.
    EXPECT_GE(hungUp.ReadyCalls, 2);
    EXPECT_LE(hungUp.ReadyCalls, 40);
}

TEST(EndpointLoop, DeadlinesComeDueNotEarlyAndOnlyOnce) {
    std::vector<std::unique_ptr<Endpoint>> endpoints;
    endpoints.push_back(std::make_unique<PipeEndpoint>());
    endpoints.push_back(std::make_unique<PipeEndpoint>());
    auto& first = static_cast<PipeEndpoint&>(*endpoints[0]);
    auto& second = static_cast<PipeEndpoint&>(*endpoints[1]);
    // Set before the loop opens, so the first deadline is present from the loop's first wait.
    first.HoldUntil(SimClock::now() + 100ms);  // known to the loop from the start

    RunningLoop running(endpoints);
    EXPECT_TRUE(WaitUntil([&] { return first.Deadlines == 1; }));
    // A deadline that input brings is picked up after the endpoint's own work.
    second.HoldUntil(SimClock::now() + 50ms);
    second.Send(1);
    EXPECT_TRUE(WaitUntil([&] { return second.Deadlines == 1; }));
    // The extra 100 ms is after both deadlines have passed, giving either one room to fire a
    // second time.
    std::this_thread::sleep_for(100ms);
    running.Stop();
    EXPECT_EQ(first.Deadlines, 1);
    EXPECT_EQ(second.Deadlines, 1);
    EXPECT_EQ(first.EarlyDeadlines + second.EarlyDeadlines, 0);
}

}  // namespace
}  // namespace zksim
