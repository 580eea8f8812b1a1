// The trend's sampling thread and a window's exchanges on one connection at
// once, through the real serial library and the simulator: every reply
// answers its own request.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>
#include <thread>

#include "SimulatorSession.h"
#include "comm/ArbitratedExchange.h"
#include "comm/ModuleLink.h"
#include "core/TData.h"
#include "protocol/CommandSet.h"
#include "protocol/InterfaceKind.h"
#include "trend/TrendSampler.h"

namespace {

using namespace std::chrono_literals;

// AINn applies 0.5 + 0.25 n (V on AIN0-5, mA on the current inputs AIN6-11),
// without any error of its own.
zksim::SimulatorOptions DistinctInputs(zksim::SimulatorOptions options) {
    for (unsigned n = 0; n < zksim::kSimulatedAnalogInputs; ++n) {
        zksim::AnalogSignal signal;
        signal.Level = 0.5 + 0.25 * n;
        options.Modules[0].Analog.push_back(signal);
        options.Modules[0].Skew.push_back({});
    }
    return options;
}

// Checks each row as it comes: AINn must read its own input's value.
class CheckedRows : public zk::SampleSink {
public:
    void Accept(const zk::SampleRow& row) override {
        std::lock_guard lock(mutex_);
        ++rows_;
        for (std::size_t n = 0; n < row.Cells.size(); ++n) {
            const zk::SampleCell& cell = row.Cells[n];
            if (!cell.Ok() || std::fabs(cell.Value - (0.5 + 0.25 * double(n))) > 0.01) ++wrong_;
        }
    }
    int Rows() const {
        std::lock_guard lock(mutex_);
        return rows_;
    }
    int Wrong() const {
        std::lock_guard lock(mutex_);
        return wrong_;
    }

private:
    mutable std::mutex mutex_;
    int rows_ = 0;
    int wrong_ = 0;
};

TEST(ConnectionArbiterTest, TrendAndWindowExchangeAtOnceWithoutCrossedReplies) {
    for (const zke2e::Interface& via :
         {zke2e::AllInterfaces().front(), zke2e::AllInterfaces()[6]}) {
        SCOPED_TRACE(via.Name);
        zke2e::SimulatorSession session(DistinctInputs(zke2e::DefaultOptions()));
        ASSERT_TRUE(session.Running()) << session.StartError();
        ASSERT_EQ(session.Connect(via, 200), 0u);
        zk::TData data;
        data.InterfaceType = via.Kind;
        data.DriverHandle = session.Handle();
        data.Connected = true;
        data.ModuleAddress = zke2e::kModule;

        // The trend: every analog input, as fast as the line allows.
        zk::TrendSettings settings;
        for (std::uint8_t n = 0; n < 12; ++n)
            settings.Channels.push_back({zk::ChannelKind::Analog, n});
        for (std::uint8_t n = 6; n < 12; ++n) settings.Ranges[n] = 6;
        settings.Fastest = true;
        zk::LineModuleLink trendLink(zk::CopyOfConnection(data), zke2e::kModule);
        CheckedRows rows;
        zk::TrendSampler sampler(trendLink, settings, {&rows});
        sampler.Start();

        // A window meanwhile: the range cells, the address cell and the
        // identification, as the settings and connection windows read them.
        zk::DriverModuleLink window(data, zke2e::kModule);
        int windowExchanges = 0, windowWrong = 0;
        const auto limit = std::chrono::steady_clock::now() + 30s;
        while ((windowExchanges < 140 || rows.Rows() < 5) &&
               std::chrono::steady_clock::now() < limit) {
            for (std::uint16_t cell = 0; cell < 12; ++cell) {
                const zk::ModuleReply reply = window.ReadCell(cell);
                ++windowExchanges;
                const std::uint8_t expected = cell < 6 ? 0 : 6;
                if (!reply.Ok() || reply.Data.D2 != cell || reply.Data.D4 != expected)
                    ++windowWrong;
            }
            const zk::ModuleReply address = window.ReadCell(63);
            const zk::ModuleReply type = window.Identify(0);
            windowExchanges += 2;
            if (!address.Ok() || address.Data.D4 != zke2e::kModule) ++windowWrong;
            if (!type.Ok() || zke2e::Characters(type.Data) != "ZK-4") ++windowWrong;
            std::this_thread::sleep_for(1ms);
        }
        sampler.Stop();

        EXPECT_EQ(windowWrong, 0) << "of " << windowExchanges;
        EXPECT_EQ(rows.Wrong(), 0) << "of " << rows.Rows() * 12;
        EXPECT_GT(rows.Rows(), 5);
        EXPECT_GE(windowExchanges, 140);
    }
}

// Counts the exchanges that went through it.
class CountingLink : public zk::ModuleLink {
public:
    explicit CountingLink(zk::ModuleLink& inner) : inner_(inner) {}
    std::string ErrorText(std::uint8_t status) override { return inner_.ErrorText(status); }
    zk::ModuleReply Exchange(std::uint8_t command, std::uint8_t parameter,
                             const zk::FrameData& request) override {
        zk::ModuleReply reply = inner_.Exchange(command, parameter, request);
        ++Count;
        return reply;
    }
    std::atomic<std::uint64_t> Count{0};

private:
    zk::ModuleLink& inner_;
};

// What a settings window does on the line: read a range cell, or write one
// (the range it already has, so the module stays as it was).
struct WindowExchange {
    const char* Name;
    zk::ModuleReply (*Exchange)(zk::ModuleLink& link, std::uint16_t cell);
};
constexpr WindowExchange kWindowExchanges[] = {
    {"read", [](zk::ModuleLink& link, std::uint16_t cell) { return link.ReadCell(cell); }},
    {"write", [](zk::ModuleLink& link, std::uint16_t cell) { return link.WriteCell(cell, 0); }},
};

// Turns are taken in order: while the trend samples as fast as the line
// allows, a window that reads or writes settings back to back waits for no
// more than the trend's exchange under way, and the trend gets its turn in
// between.
TEST(ConnectionArbiterTest, NeitherCallerStarvesTheOther) {
    for (const WindowExchange& windowExchange : kWindowExchanges) {
        SCOPED_TRACE(windowExchange.Name);
        zksim::SimulatorOptions options = zke2e::PacedLineOptions(115200);
        zke2e::SimulatorSession session(options);
        ASSERT_TRUE(session.Running()) << session.StartError();
        const zke2e::Interface& via = zke2e::AllInterfaces().front();
        ASSERT_EQ(session.Connect(via, 200, 115200), 0u);
        zk::TData data;
        data.InterfaceType = via.Kind;
        data.DriverHandle = session.Handle();
        data.Connected = true;

        zk::TrendSettings settings;
        for (std::uint8_t n = 0; n < 12; ++n)
            settings.Channels.push_back({zk::ChannelKind::Analog, n});
        settings.Fastest = true;
        zk::LineModuleLink line(zk::CopyOfConnection(data), zke2e::kModule);
        CountingLink trendLink(line);
        zk::TrendSampler sampler(trendLink, settings, {});
        sampler.Start();
        std::this_thread::sleep_for(20ms);

        zk::DriverModuleLink window(data, zke2e::kModule);
        std::uint64_t mostTrendExchangesPerWindowExchange = 0;
        const std::uint64_t trendBefore = trendLink.Count;
        for (int i = 0; i < 60; ++i) {
            const std::uint64_t before = trendLink.Count;
            EXPECT_TRUE(windowExchange.Exchange(window, static_cast<std::uint16_t>(i % 12)).Ok());
            mostTrendExchangesPerWindowExchange = std::max<std::uint64_t>(
                mostTrendExchangesPerWindowExchange, trendLink.Count - before);
        }
        const std::uint64_t trendDuring = trendLink.Count - trendBefore;
        sampler.Stop();
        // The trend's exchange under way, and one that ended as the window asked.
        EXPECT_LE(mostTrendExchangesPerWindowExchange, 2u);
        // The trend went on meanwhile: about one exchange for each of the window's.
        EXPECT_GE(trendDuring, 30u);
    }
}

// A copy of the connection taken before the library was closed sends
// nothing afterwards, even when a new connection got the same handle.
TEST(ConnectionArbiterTest, ACopyOfAClosedConnectionSendsNothing) {
    zke2e::SimulatorSession session;
    ASSERT_TRUE(session.Running()) << session.StartError();
    const zke2e::Interface& via = zke2e::AllInterfaces().front();
    ASSERT_EQ(session.Connect(via, 200), 0u);
    zk::TData data;
    data.InterfaceType = via.Kind;
    data.DriverHandle = session.Handle();
    data.Connected = true;
    const zk::ConnectionLine copy = zk::CopyOfConnection(data);
    EXPECT_TRUE(zk::ArbitratedExchange(copy, zke2e::kModule, zk::cmdIdentify, 0, {}).Ok());

    ASSERT_EQ(session.Close(), 0u);
    ASSERT_EQ(session.Connect(via, 200), 0u);
    const zk::ModuleReply stale =
        zk::ArbitratedExchange(copy, zke2e::kModule, zk::cmdIdentify, 0, {});
    EXPECT_EQ(stale.Status, 10);
    EXPECT_EQ(stale.Text, "Připojení k modulu není inicializováno.");
    data.DriverHandle = session.Handle();
    EXPECT_TRUE(
        zk::ArbitratedExchange(zk::CopyOfConnection(data), zke2e::kModule, zk::cmdIdentify, 0, {})
            .Ok());
}

}  // namespace
