/*
 * Samples the chosen channels on a thread of its own: each round ReadSample reads the registers
 * through the module link into one SampleRow, and Loop hands that row to every sink in order on
 * the sampling thread. Rounds follow absolute due times; late ones are made up and a long backlog
 * is skipped and counted. Stop ends the loop between rounds; Abandon also sets a flag that
 * ReadSample checks between exchanges, so a round can end without delivering a partial row.
 */
#include "trend/TrendSampler.h"

#include <algorithm>

#include "comm/ProcessTrace.h"
#include "protocol/RangeCode.h"

namespace zk {
namespace {

using Clock = std::chrono::steady_clock;

bool Has(const std::vector<ChannelId>& channels, ChannelKind kind) {
    return std::any_of(channels.begin(), channels.end(),
                       [kind](const ChannelId& c) { return c.Kind == kind; });
}

// emplace keeps the first text when several cells fail with the same code.
void Fail(SampleRow& row, SampleCell& cell, const ModuleReply& reply) {
    cell.Status = reply.Status;
    row.FailureTexts.emplace(reply.Status, reply.Text);
}

// A value the module reports in A on a current range is shown in mA, as the
// analog window shows it.
SampleCell AnalogCell(const FrameData& data, std::uint8_t range) {
    SampleCell cell;
    // The low seven bits of D5 carry the reported decimal places.
    const unsigned decimals = data.D5 & 0x7Fu;
    cell.Value = ScaledValueOf(data);
    cell.Decimals = static_cast<std::uint8_t>(decimals);
    if (IsCurrentRange(range)) {
        cell.Value *= 1000;
        // Example: 0.01234 A with 5 places becomes 12.34 mA with 2; fewer than 3 places become 0.
        cell.Decimals = static_cast<std::uint8_t>(decimals >= 3 ? decimals - 3 : 0);
    }
    return cell;
}

}  // namespace

unsigned ExchangesPerSample(const std::vector<ChannelId>& channels) {
    unsigned count = 0;
    for (const ChannelId& c : channels)
        if (c.Kind == ChannelKind::Analog || c.Kind == ChannelKind::Counter) ++count;
    // Digital inputs share one register read and status bits one status read: AIN0, AIN1, DIN0-7
    // and ST4 make 2 + 1 + 1 = 4.
    return count + (Has(channels, ChannelKind::Digital) ? 1 : 0) +
           (Has(channels, ChannelKind::Status) ? 1 : 0);
}

std::optional<SampleRow> ReadSample(ModuleLink& link, const TrendSettings& settings,
                                    const std::atomic<bool>* abandon) {
    const auto abandoned = [abandon] { return abandon != nullptr && abandon->load(); };
    const std::vector<ChannelId>& channels = settings.Channels;
    SampleRow row;
    row.MonotonicNs =
        std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
            .count();
    row.UtcNs = std::chrono::duration_cast<std::chrono::nanoseconds>(
                    std::chrono::system_clock::now().time_since_epoch())
                    .count();
    row.Cells.resize(channels.size());

    ModuleReply digital, status;
    // The digital register is read first, then each analog and counter channel in list order, then
    // the status.
    if (Has(channels, ChannelKind::Digital)) digital = link.ReadRegister(regDigitalIo);
    for (std::size_t i = 0; i < channels.size(); ++i) {
        const ChannelId c = channels[i];
        SampleCell& cell = row.Cells[i];
        // Checked before each channel and before the status read, so an abandoned round returns no
        // row.
        if (abandoned()) return std::nullopt;
        switch (c.Kind) {
            case ChannelKind::Analog: {
                const ModuleReply reply =
                    link.ReadRegister(static_cast<std::uint8_t>(regAinValue + c.Index));
                if (reply.Ok()) {
                    cell = AnalogCell(reply.Data, settings.Ranges[c.Index % kAnalogInputCount]);
                } else {
                    Fail(row, cell, reply);
                }
                break;
            }
            case ChannelKind::Counter: {
                const ModuleReply reply =
                    link.ReadRegister(c.Index == 0 ? regCounter0 : regCounter1);
                if (reply.Ok()) {
                    cell.Value = Unsigned32Of(reply.Data);
                } else {
                    Fail(row, cell, reply);
                }
                break;
            }
            case ChannelKind::Digital:
            case ChannelKind::Status:
                break;
        }
    }
    if (abandoned()) return std::nullopt;
    if (Has(channels, ChannelKind::Status)) status = link.ReadStatus();
    for (std::size_t i = 0; i < channels.size(); ++i) {
        const ChannelId c = channels[i];
        if (c.Kind != ChannelKind::Digital && c.Kind != ChannelKind::Status) continue;
        const ModuleReply& reply = c.Kind == ChannelKind::Digital ? digital : status;
        if (reply.Ok()) {
            row.Cells[i].Value = (BitMap32Of(reply.Data) >> (c.Index % 32)) & 1u;
        } else {
            Fail(row, row.Cells[i], reply);
        }
    }
    return row;
}

TrendSampler::TrendSampler(ModuleLink& link, TrendSettings settings, std::vector<SampleSink*> sinks)
    : link_(link), settings_(std::move(settings)), sinks_(std::move(sinks)) {}

TrendSampler::~TrendSampler() { Stop(); }

void TrendSampler::Start() {
    if (thread_.joinable()) return;
    stop_ = false;
    abandon_ = false;
    // The trace caller of the starting thread is set again inside the new thread.
    caller_ = CurrentTraceCaller();
    thread_ = std::thread([this] {
        const TraceCallerScope caller(caller_);
        Loop();
    });
}

void TrendSampler::Abandon() {
    // Set before Stop so a round in progress ends at ReadSample's next check instead of finishing.
    abandon_ = true;
    Stop();
}

void TrendSampler::Stop() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
}

void TrendSampler::Loop() {
    const Clock::duration period = std::clamp(settings_.Period, kShortestPeriod, kLongestPeriod);
    const unsigned perSample = ExchangesPerSample(settings_.Channels);
    Clock::time_point due = Clock::now();
    for (;;) {
        // Fastest mode never waits, only checking stop_ between rounds.
        if (!settings_.Fastest) {
            std::unique_lock lock(mutex_);
            wake_.wait_until(lock, due, [this] { return stop_; });
            if (stop_) return;
        } else {
            std::lock_guard lock(mutex_);
            if (stop_) return;
        }
        const std::optional<SampleRow> row = ReadSample(link_, settings_, &abandon_);
        // No row only when abandoned; the loop ends without calling the sinks.
        if (!row) return;
        exchanges_ += perSample;
        ++rows_;
        for (SampleSink* sink : sinks_) sink->Accept(*row);
        if (settings_.Fastest) continue;
        due += period;
        // A round that came late (a busy machine, a slow reply) is made up
        // at once, so that no sample is missing; only a backlog of more
        // than a second, which the line cannot make up, is skipped.
        const Clock::time_point now = Clock::now();
        const Clock::duration backlog =
            std::max<Clock::duration>(period * 10, std::chrono::seconds(1));
        if (now >= due + backlog) {
            // Only whole periods are skipped: with a 100 ms period and 1.25 s late, 12 are skipped
            // and due stays 50 ms behind, so the next round starts at once.
            const auto missed = (now - due) / period;
            skipped_ += static_cast<std::uint64_t>(missed);
            due += missed * period;
        }
    }
}

}  // namespace zk
