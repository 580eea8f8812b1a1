// Buses of a gateway: several interfaces open at once, each on a driver
// library of its own, beside the tool's own connection, and each going on
// when another is closed.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "InProcessSimulator.h"
#include "LibraryCodes.h"
#include "comm/ArbitratedExchange.h"
#include "comm/BusLine.h"
#include "comm/ConnectionSetup.h"
#include "comm/DriverLayer.h"
#include "comm/ExchangeArbiter.h"
#include "comm/ModuleIdentity.h"
#include "protocol/CommandSet.h"

namespace {

zk::TData Lan(std::uint16_t port) {
    zk::TData lan;
    lan.InterfaceType = zk::ikLanConverter;
    lan.IpAddress = "127.0.0.1";
    lan.UdpPort = port;
    return lan;
}

zk::TData Com(zk::InterfaceKind kind, std::uint8_t port) {
    zk::TData com;
    com.InterfaceType = kind;
    com.ComPort = port;
    return com;
}

bool Identifies(zk::BusLine& line) {
    zk::BusModuleLink link(line, 1);
    const zk::IdentifyResult identified = zk::IdentifyModule(link);
    return identified.Ok() && zk::IdentificationText(identified.Identity) == "ZK-4411  v.1.03";
}

TEST(BusLine, ThreeInterfacesAtOnceEachGoingOnWhenAnotherCloses) {
    zksim::SimulatorOptions options;
    options.ComPorts = {1, 2};
    zktest::InProcessSimulator simulator(options);
    ASSERT_TRUE(simulator.Running()) << simulator.StartError();
    zk::BusLine lan, trelbus, modbus;
    ASSERT_TRUE(lan.Open(Lan(simulator.Sim().UdpPort()), {}).Ok());
    ASSERT_TRUE(trelbus.Open(Com(zk::ikCom, 1), {}).Ok());
    ASSERT_TRUE(modbus.Open(Com(zk::ikModbusCom, 2), {}).Ok());
    // The tool's own connection, on the process-wide library, beside them.
    zk::TData tool = Lan(simulator.Sim().UdpPort());
    ASSERT_TRUE(zk::ConnectTo(tool, {}, {}).Ok());

    // All at once from threads of their own, as a gateway's buses run.
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (zk::BusLine* line : {&lan, &trelbus, &modbus})
        threads.emplace_back([line, &failures] {
            for (int i = 0; i < 20; ++i)
                if (!Identifies(*line)) ++failures;
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(failures.load(), 0);

    trelbus.Close();
    EXPECT_FALSE(trelbus.IsOpen());
    EXPECT_TRUE(Identifies(lan));
    EXPECT_TRUE(Identifies(modbus));
    zk::DriverModuleLink toolLink(tool, 1);
    EXPECT_TRUE(zk::IdentifyModule(toolLink).Ok());

    // A closed bus exchanges nothing and says why.
    const zk::ModuleReply closed = trelbus.Exchange(1, zk::cmdIdentify, 0, {});
    EXPECT_EQ(closed.Status, zkdrv::kEntryAbsent);
    EXPECT_EQ(lan.ErrorText(0), "V pořádku");
    EXPECT_GE(lan.ExchangeCount(), 3u * 21);

    std::uint32_t handle = tool.DriverHandle;
    zk::CloseConnection(tool, handle);
}

// A bus is no part of the tool's connection: it exchanges while the tool's
// line is taken by another thread, and opening or closing it leaves a copy
// of the tool's connection (a trend's) usable.
TEST(BusLine, GoesOnBesideTheToolsConnectionWithoutTakingItsTurn) {
    zktest::InProcessSimulator simulator;
    ASSERT_TRUE(simulator.Running()) << simulator.StartError();
    zk::TData tool = Lan(simulator.Sim().UdpPort());
    ASSERT_TRUE(zk::ConnectTo(tool, {}, {}).Ok());
    const zk::ConnectionLine trendCopy = zk::CopyOfConnection(tool);

    std::atomic<bool> taken{false}, release{false};
    std::thread toolExchange([&] {
        const zk::ExchangeArbiter::Turn turn(zk::ConnectionArbiter());
        taken = true;
        while (!release) std::this_thread::yield();
    });
    while (!taken) std::this_thread::yield();
    {
        zk::BusLine bus;
        const bool opened = bus.Open(Lan(simulator.Sim().UdpPort()), {}).Ok();
        EXPECT_TRUE(opened);
        EXPECT_TRUE(opened && Identifies(bus));
    }
    release = true;
    toolExchange.join();

    EXPECT_TRUE(zk::ArbitratedExchange(trendCopy, 1, zk::cmdIdentify, 0, {}).Ok());
    std::uint32_t handle = tool.DriverHandle;
    zk::CloseConnection(tool, handle);
}

TEST(BusLine, AnInterfaceThatCannotBeOpenedLeavesNothingOpen) {
    zktest::InProcessSimulator simulator;
    ASSERT_TRUE(simulator.Running()) << simulator.StartError();
    const zk::TData missing = Com(zk::ikCom, 9);  // no such line
    zk::BusLine line;
    const zk::SetUpResult opened = line.Open(missing, {});
    EXPECT_EQ(opened.Stage, zk::SetUpStage::Open);
    EXPECT_EQ(opened.Text, "Port nelze otevřít");
    EXPECT_FALSE(line.IsOpen());
}

}  // namespace
