// The search through the real driver libraries to an in-process simulator
// with several modules at different addresses and speeds on one bus: a
// pseudo-terminal (Trelbus-2 and Modbus RTU) and UDP.
#include <gtest/gtest.h>

#include <algorithm>

#include "InProcessSimulator.h"
#include "comm/ConnectionSetup.h"
#include "comm/DriverLayer.h"
#include "comm/ModuleLink.h"
#include "protocol/CommandSet.h"
#include "protocol/ConfigMap.h"
#include "service/ModuleScan.h"
#include "service/ScanSession.h"

namespace {

using zksim::Model;

// One module the search must find; BaudCode is empty where the line has no speed, as over UDP.
struct Expected {
    std::uint8_t Address;
    std::optional<std::uint8_t> BaudCode;
    std::string Model;
};

class ScanSimulator : public ::testing::Test {
protected:
    void SetUp() override {
        zksim::SimulatorOptions options;
        // Addresses 1, 2 and 4 at speed codes 4, 5 and 7; address 3 stays empty.
        options.Modules = {{1, Model::ZK4411, "1.03", 4, {}, {}, {}},   // 9600 Bd
                           {2, Model::ZK4410, "2.01", 5, {}, {}, {}},   // 19200 Bd
                           {4, Model::ZK4412, "1.03", 7, {}, {}, {}}};  // 57600 Bd
        options.Cards = false;
        options.UdpHost6.clear();
        simulator_.emplace(options);
        ASSERT_TRUE(simulator_->Running()) << simulator_->StartError();
        // Serial and UDP settings are both filled in, so each test only picks the interface kind.
        data.ComPort = 1;
        data.IpAddress = "127.0.0.1";
        data.UdpPort = simulator_->Sim().UdpPort();
        data.UdpTimeout = 1000;
    }
    void TearDown() override {
        std::uint32_t handle = data.DriverHandle;
        // The driver is closed before the simulator it talks to is destroyed.
        if (zk::ConnectionUsable(data)) zk::DriverClose(data.InterfaceType, handle);
        simulator_.reset();
    }
    zksim::Simulator& Sim() { return simulator_->Sim(); }

    // The plan of the interface, keeping only the passes at `speeds`.
    zk::ScanPlan Plan(std::uint8_t first, std::uint8_t last, std::vector<std::uint8_t> speeds,
                      std::optional<std::uint32_t> timeout = {}) {
        zk::ScanPlan plan = zk::MakeScanPlan(data.InterfaceType, zk::ParityCode(data.Parity), first,
                                             last, std::nullopt, timeout);
        // An empty speed list keeps every pass.
        if (!speeds.empty())
            std::erase_if(plan.Passes, [&](const zk::ScanPass& pass) {
                // A pass without a baud code, as over UDP, takes 99, which is in none of the lists
                // used here, so it is dropped whenever speeds are listed.
                return std::find(speeds.begin(), speeds.end(), pass.BaudCode.value_or(99)) ==
                       speeds.end();
            });
        return plan;
    }
    zk::ScanOutcome Scan(const zk::ScanPlan& plan) {
        zk::DriverScanLine line(data);
        // Begin and End must both report code 0 around the run.
        EXPECT_EQ(line.Begin(plan), 0u);
        zk::ScanObserver observer;
        zk::ScanOutcome outcome = zk::RunScan(line, plan, observer);
        EXPECT_EQ(line.End(), 0u);
        return outcome;
    }
    static void ExpectFound(const zk::ScanOutcome& outcome, const std::vector<Expected>& expected) {
        EXPECT_EQ(outcome.LineCode, 0u) << outcome.LineText;
        // Exactly one row per expected module, in order of address.
        ASSERT_EQ(outcome.Rows.size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i) {
            const zk::ScanRow& row = outcome.Rows[i];
            EXPECT_TRUE(row.Found()) << row.Note;
            EXPECT_EQ(row.Address, expected[i].Address);
            EXPECT_EQ(row.BaudCode, expected[i].BaudCode);
            EXPECT_EQ(zk::ModelText(row.Identity), expected[i].Model);
        }
    }

    zk::TData data;

private:
    std::optional<zktest::InProcessSimulator> simulator_;
};

// Addresses 0 to 4 at four speeds; each module must be found at its own speed code and at no
// other.
TEST_F(ScanSimulator, TrelbusComPortFindsEachModuleAtItsSpeed) {
    data.InterfaceType = zk::ikCom;
    ExpectFound(Scan(Plan(0, 4, {3, 4, 5, 7})),
                {{1, 4, "ZK-4411"}, {2, 5, "ZK-4410"}, {4, 7, "ZK-4412"}});
    // Without an open connection the search leaves no driver library loaded.
    EXPECT_FALSE(zk::DriverLoaded());
}

TEST_F(ScanSimulator, ModbusComPortAtEverySpeed) {
    data.InterfaceType = zk::ikModbusCom;
    // Every speed, with a time-out of 30 passed to the plan.
    const zk::ScanOutcome outcome = Scan(Plan(1, 4, {}, 30));
    ExpectFound(outcome, {{1, 4, "ZK-4411"}, {2, 5, "ZK-4410"}, {4, 7, "ZK-4412"}});
    EXPECT_EQ(zk::VersionText(outcome.Rows[1].Identity), "2.01");
}

TEST_F(ScanSimulator, UdpFindsEveryModuleWithoutASpeed) {
    data.InterfaceType = zk::ikLanConverter;
    // Over UDP there are no speed passes, so no row carries a baud code.
    ExpectFound(Scan(Plan(0, 5, {})), {{1, {}, "ZK-4411"}, {2, {}, "ZK-4410"}, {4, {}, "ZK-4412"}});
}

TEST_F(ScanSimulator, AChecksumErrorIsAskedAgainAndTheModuleFound) {
    data.InterfaceType = zk::ikCom;
    zksim::FaultPlan faults;
    // A bad checksum on the first answer only; the repeated question gets a good one.
    faults.Rules.push_back({zksim::Fault::BadCrc, 0.0, 1, 0});  // the first answer only
    Sim().SetFaults(faults);
    const zk::ScanOutcome outcome = Scan(Plan(0, 2, {4}));
    ASSERT_EQ(outcome.Rows.size(), 1u);
    EXPECT_TRUE(outcome.Rows[0].Found());
    EXPECT_EQ(outcome.Rows[0].Address, 1);
    // The row notes that the module was found only when asked again.
    EXPECT_EQ(outcome.Rows[0].Note, "nalezen až při opakování");
}

TEST_F(ScanSimulator, GarbledAnswersAreShownAndNotCounted) {
    data.InterfaceType = zk::ikCom;
    zksim::FaultPlan faults;
    // Every answer is garbled.
    faults.Rules.push_back({zksim::Fault::Garbage, 1.0, 0, 0});
    Sim().SetFaults(faults);
    const zk::ScanOutcome outcome = Scan(Plan(0, 2, {4, 5}));
    ASSERT_EQ(outcome.Rows.size(), 2u);
    // Garbled rows are shown but not counted as found modules.
    EXPECT_EQ(outcome.FoundCount(), 0u);
    for (const zk::ScanRow& row : outcome.Rows) {
        EXPECT_EQ(row.Kind, zk::ScanRowKind::Garbled);
        EXPECT_NE(row.Note.find(zk::kGarbledNote), std::string::npos) << row.Note;
    }
}

// Over an open connection the search keeps the library and gives the
// connection its own line back (the LAN converter is opened anew).
TEST_F(ScanSimulator, AnOpenConnectionIsPutBackAfterTheSearch) {
    // For each kind: connect to address 1 at speed code 4, search at other speeds, then check that
    // the connection still reaches the same module.
    for (const zk::InterfaceKind kind : {zk::ikCom, zk::ikModbusCom, zk::ikLanConverter}) {
        SCOPED_TRACE(kind);
        data.InterfaceType = kind;
        ASSERT_TRUE(zk::ConnectTo(data, {1, 4, 0, {}}, {}).Ok());
        const std::string name = data.ModuleName;
        Scan(Plan(1, 2, {5, 7}, 30));
        ASSERT_TRUE(zk::ConnectionUsable(data));
        EXPECT_EQ(data.ModuleName, name);
        // The search ran at codes 5 and 7, yet the connection is back at 9600 Bd.
        EXPECT_EQ(data.BaudRate, 9600u);
        zk::DriverModuleLink link(data, data.ModuleAddress);
        const zk::ModuleReply reply = link.ReadCell(zk::cfgModuleAddress);
        EXPECT_TRUE(reply.Ok()) << reply.Text;
        // The module answers its address cell with 1, so the line talks to it again.
        EXPECT_EQ(zk::ConfigValueOf(reply.Data), 1);
        std::uint32_t handle = data.DriverHandle;
        zk::CloseConnection(data, handle);
    }
}

}  // namespace
