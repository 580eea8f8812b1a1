#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "comm/ModuleLink.h"
#include "trend/SampleRow.h"
#include "trend/TrendChannel.h"

namespace zk {

inline constexpr std::chrono::milliseconds kShortestPeriod{50};
inline constexpr std::chrono::milliseconds kLongestPeriod{10000};

struct TrendSettings {
    std::vector<ChannelId> Channels;
    // The range code of each analog input (its unit); read before sampling.
    std::array<std::uint8_t, kAnalogInputCount> Ranges{};
    std::chrono::milliseconds Period{100};  // kShortestPeriod..kLongestPeriod
    bool Fastest = false;                   // as fast as the line allows
};

// Where samples go. Called on the sampling thread: take the row and return
// at once (a queue), never wait for a file or a screen.
class SampleSink {
public:
    virtual ~SampleSink() = default;
    virtual void Accept(const SampleRow& row) = 0;
};

// Reads one sample of the channels: one exchange per analog input and
// counter, one for all digital inputs, one for all status bits. A failed
// exchange fails only its own channels; the others are read all the same.
// Once `abandon` is set no further exchange is made and the row is empty.
std::optional<SampleRow> ReadSample(ModuleLink& link, const TrendSettings& settings,
                                    const std::atomic<bool>* abandon = nullptr);

// Samples on a thread of its own, every period on a fixed grid (a late
// round is made up at once; a backlog of more than a second or ten periods
// is skipped, and the skipped periods are counted), or back to back. Each
// row goes to every sink. The link is used only on the sampling thread; on
// the program's connection that is a LineModuleLink, whose exchanges take
// their turn with everyone else's. The thread's calls carry, in the trace,
// the caller of the thread that started it (a window, a command).
class TrendSampler {
public:
    TrendSampler(ModuleLink& link, TrendSettings settings, std::vector<SampleSink*> sinks);
    ~TrendSampler();  // Stop()
    TrendSampler(const TrendSampler&) = delete;
    TrendSampler& operator=(const TrendSampler&) = delete;

    void Start();
    // Ends after the sample under way; its row still goes to the sinks.
    void Stop();
    // Ends at once, between two exchanges; the sample under way is dropped
    // (a window that closes does not wait for a silent module's time-outs).
    void Abandon();
    bool Running() const { return thread_.joinable(); }

    const TrendSettings& Settings() const { return settings_; }
    std::uint64_t Rows() const { return rows_.load(); }
    std::uint64_t Exchanges() const { return exchanges_.load(); }
    std::uint64_t SkippedPeriods() const { return skipped_.load(); }

private:
    void Loop();

    ModuleLink& link_;
    const TrendSettings settings_;
    const std::vector<SampleSink*> sinks_;
    const char* caller_ = "";
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stop_ = false;
    std::atomic<bool> abandon_{false};
    std::atomic<std::uint64_t> rows_{0};
    std::atomic<std::uint64_t> exchanges_{0};
    std::atomic<std::uint64_t> skipped_{0};
};

// Exchanges one sample of the channels takes.
unsigned ExchangesPerSample(const std::vector<ChannelId>& channels);

}  // namespace zk
