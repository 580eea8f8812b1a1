// The trend's sampling through the real libraries and the simulator: what a
// row holds for each kind of channel, and what a failed exchange leaves.

#include <gtest/gtest.h>

#include <mutex>
#include <thread>

#include "SimulatorSession.h"
#include "comm/ArbitratedExchange.h"
#include "core/TData.h"
#include "protocol/CommandSet.h"
#include "trend/TrendSampler.h"

namespace {

using namespace std::chrono_literals;

// Collects the sampler's rows. A mutex guards every access, so the test can count and copy rows
// while Accept adds them.
class Rows : public zk::SampleSink {
public:
    void Accept(const zk::SampleRow& row) override {
        std::lock_guard lock(mutex_);
        rows_.push_back(row);
    }
    std::vector<zk::SampleRow> Taken() const {
        std::lock_guard lock(mutex_);
        // Returns a copy, so the caller reads the rows without holding the lock.
        return rows_;
    }
    std::size_t Count() const {
        std::lock_guard lock(mutex_);
        return rows_.size();
    }

private:
    mutable std::mutex mutex_;
    std::vector<zk::SampleRow> rows_;
};

// Polls every 5 ms for at most 10 s. It returns quietly when time runs out, so callers assert the
// count themselves.
void WaitFor(const Rows& rows, std::size_t count) {
    const auto until = std::chrono::steady_clock::now() + 10s;
    while (rows.Count() < count && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(5ms);
}

TEST(TrendSamplingTest, EachKindOfChannelInItsUnitAndAFailureIsNoValue) {
    zksim::SimulatorOptions options = zke2e::DefaultOptions();
    // Resizing to seven gives channel 6 an entry, so it can be set and sampled as ain6.
    options.Modules[0].Analog.resize(7);
    options.Modules[0].Skew.resize(7);
    options.Modules[0].Analog[0].Level = 2.5;   // V
    options.Modules[0].Analog[6].Level = 12.0;  // mA
    zke2e::SimulatorSession session(options);
    ASSERT_TRUE(session.Running()) << session.StartError();
    // Index 4 of AllInterfaces is the IPv4 LAN converter.
    const zke2e::Interface& lan = zke2e::AllInterfaces()[4];
    ASSERT_EQ(session.Connect(lan, 100), 0u);
    // The outputs come back on the inputs.
    ASSERT_EQ(session.Command(zk::cmdWrite, zk::regDigitalIo, zk::BitMap32Data(0x80000001u)).Status,
              0);

    zk::TData data;
    data.InterfaceType = lan.Kind;
    data.DriverHandle = session.Handle();
    data.Connected = true;
    zk::TrendSettings settings;
    // The list yields nine cells in this order: ain0, ain6, din0, din1, din31, cnt0, st1, st4,
    // st5. The range din0-1 counts as two channels.
    settings.Channels = *zk::ParseChannelList("ain0,ain6,din0-1,din31,cnt0,st1,st4,st5");
    settings.Ranges[6] = 13;  // 20mA st
    settings.Period = 50ms;
    zk::LineModuleLink link(zk::CopyOfConnection(data), zke2e::kModule);
    Rows rows;
    zk::TrendSampler sampler(link, settings, {&rows});
    sampler.Start();
    // At least two rows are needed so that the first and last can differ in MonotonicNs.
    WaitFor(rows, 2);
    ASSERT_GE(rows.Count(), 2u);

    const zk::SampleRow row = rows.Taken().back();
    ASSERT_EQ(row.Cells.size(), 9u);
    for (const zk::SampleCell& cell : row.Cells) EXPECT_TRUE(cell.Ok());
    EXPECT_NEAR(row.Cells[0].Value, 2.5, 0.01);
    EXPECT_NEAR(row.Cells[1].Value, 12.0, 0.05);
    const std::vector<double> lanes{row.Cells[2].Value, row.Cells[3].Value, row.Cells[4].Value};
    // These follow from the 0x80000001 written above: bits 0 and 31 are set and bit 1 is clear, so
    // din0, din1 and din31 read 1, 0, 1.
    EXPECT_EQ(lanes, (std::vector<double>{1, 0, 1}));
    EXPECT_EQ(row.Cells[5].Value, 0);  // CNT0 stopped at 0 after power-on
    const std::vector<double> status{row.Cells[6].Value, row.Cells[7].Value, row.Cells[8].Value};
    EXPECT_EQ(status, (std::vector<double>{0, 1, 1}));  // FN, PWR, RST
    EXPECT_GT(row.MonotonicNs, rows.Taken().front().MonotonicNs);
    EXPECT_GT(row.UtcNs, 1'700'000'000'000'000'000);
    EXPECT_EQ(sampler.Exchanges(), sampler.Rows() * 5);

    // The module goes silent: each cell then carries the library's code,
    // with its text, and no value.
    session.StopSimulator();
    // The count is taken after the simulator stops, and two more rows are awaited, so the last row
    // is one sampled while the module was silent.
    const std::size_t before = rows.Count();
    WaitFor(rows, before + 2);
    // The sampler is stopped before the last row is read, so no row can be added after it.
    sampler.Stop();
    const zk::SampleRow failed = rows.Taken().back();
    for (const zk::SampleCell& cell : failed.Cells) {
        EXPECT_FALSE(cell.Ok());
        EXPECT_EQ(cell.Value, 0);
        // Each failed cell's status must appear exactly once among the row's failure texts, and
        // its text must not be empty.
        ASSERT_EQ(failed.FailureTexts.count(cell.Status), 1u);
        EXPECT_FALSE(failed.FailureTexts.at(cell.Status).empty());
    }
}

}  // namespace
