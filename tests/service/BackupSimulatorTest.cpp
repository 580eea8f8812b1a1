// Backup, comparison and restore through the real driver libraries to the
// in-process simulator: a backup of one module restored into another of the
// same model leaves nothing to compare, another model's backup is refused
// before anything is written, a refused write is caught by its read-back.
#include <gtest/gtest.h>

#include "InProcessSimulator.h"
#include "TempFolder.h"
#include "comm/ConnectionSetup.h"
#include "comm/DriverLayer.h"
#include "comm/ModuleLink.h"
#include "protocol/ConfigMap.h"
#include "service/BackupFile.h"
#include "service/ModuleRestore.h"

namespace {

using zksim::Model;

// SetUp gives the source and target the same model and kOther a different one. A restore from
// kSource therefore passes the model check into kTarget and is refused into kOther.
constexpr std::uint8_t kSource = 1;  // ZK-4411
constexpr std::uint8_t kTarget = 2;  // ZK-4411
constexpr std::uint8_t kOther = 3;   // ZK-4412

// Each test runs once for each interface kind listed at the instantiation below. Every run gets a
// fresh simulator holding the three modules.
class BackupSimulator : public ::testing::TestWithParam<zk::InterfaceKind> {
protected:
    void SetUp() override {
        zksim::SimulatorOptions options;
        options.Modules = {{kSource, Model::ZK4411, "1.03", 4, {}, {}, {}},
                           {kTarget, Model::ZK4411, "1.03", 4, {}, {}, {}},
                           {kOther, Model::ZK4412, "1.03", 4, {}, {}, {}}};
        options.Cards = false;
        options.UdpHost6.clear();
        simulator_.emplace(options);
        // A fatal failure in SetUp keeps the test body from running, so no test goes on against a
        // simulator that did not start.
        ASSERT_TRUE(simulator_->Running()) << simulator_->StartError();
        data.InterfaceType = GetParam();
        data.ComPort = 1;
        // The port is known only once the simulator runs, so this has to come after the emplace.
        data.UdpPort = simulator_->Sim().UdpPort();
        // The driver connection is opened once here and shared by every link the tests make,
        // whatever module address a link uses.
        ASSERT_TRUE(zk::ConnectTo(data, {kSource, 4, 0, {}}, {}).Ok());
    }
    void TearDown() override {
        std::uint32_t handle = data.DriverHandle;
        // The driver is closed only when the connection is usable, and before the simulator is
        // reset, so the simulator still exists while the driver shuts down.
        if (zk::ConnectionUsable(data)) zk::DriverClose(data.InterfaceType, handle);
        simulator_.reset();
    }
    zksim::Simulator& Sim() { return simulator_->Sim(); }
    // Every link wraps the same connection data; only the module address differs.
    zk::DriverModuleLink Link(std::uint8_t address) { return zk::DriverModuleLink(data, address); }

    // Settings and calibration of the source module's own.
    void Personalise() {
        // The first test expects a restore into the untouched target to need exactly seven writes,
        // one for each cell written here. A failed ASSERT in this helper returns only from the
        // helper, so the calling test keeps running.
        zk::DriverModuleLink source = Link(kSource);
        const std::pair<std::uint16_t, std::uint8_t> cells[] = {
            {3, 7},
            {9, 13},
            {zk::DigitalGroupCell(zk::cfgDinNegationBase, 2), 0x5A},
            {zk::cfgDoutInitialBase, 0x81},
            {zk::CalBlockAddress(0, 0), 0xF4},
            {zk::CalBlockAddress(0, 0) + 1, 0xFF},
            {zk::CalBlockAddress(11, 13) + 2, 0x11},
        };
        for (const auto& [cell, value] : cells)
            ASSERT_TRUE(zk::WriteCellChecked(source, cell, value).Ok()) << zk::CellName(cell);
    }
    zk::ModuleSnapshot Read(std::uint8_t address) {
        zk::DriverModuleLink link = Link(address);
        zk::ModuleSnapshot snapshot;
        // EXPECT records a failed read but still returns the snapshot, so the calling test can go
        // on.
        const zk::ServiceResult result = zk::ReadModuleSnapshot(link, snapshot, observer);
        EXPECT_TRUE(result.Ok()) << result.Text;
        return snapshot;
    }

    zk::TData data;
    zktest::TempFolder folder;
    zk::TransferObserver observer;

private:
    // Held in an optional so it can be built from the options in SetUp and destroyed in TearDown
    // after the driver is closed.
    std::optional<zktest::InProcessSimulator> simulator_;
};

TEST_P(BackupSimulator, ABackupRestoredIntoAnotherModuleLeavesNothingToCompare) {
    Personalise();
    const std::string file = folder.Path() + "/zdroj.json";
    std::string error;
    // Refuse is safe to use here because the temp folder is new for each test.
    ASSERT_TRUE(zk::SaveBackupFile(file, Read(kSource), zk::ExistingFile::Refuse, error)) << error;
    const zk::LoadedBackup backup = zk::LoadBackupFile(file);
    ASSERT_TRUE(backup.Snapshot) << backup.Error;
    const zk::ModuleSnapshot targetBefore = Read(kTarget);
    // Before the restore, the personalised cells make the target differ from the backup.
    EXPECT_FALSE(zk::CompareSnapshots(targetBefore, *backup.Snapshot).empty());

    zk::DriverModuleLink target = Link(kTarget);
    zk::RestorePlan plan;
    // With default options, address and speed are left out, so the target keeps address kTarget.
    ASSERT_TRUE(zk::PrepareRestore(target, *backup.Snapshot, {}, plan, observer).Ok());
    // The undo backup of the target is saved before any write, and its path is kept in
    // plan.UndoFile.
    ASSERT_TRUE(zk::SaveUndoBackup({folder.Path(), {}}, plan).Ok());
    EXPECT_EQ(plan.Writes.size(), 7u);
    ASSERT_TRUE(zk::WriteCells(target, plan.Writes, observer).Ok());

    const zk::ModuleSnapshot targetAfter = Read(kTarget);
    EXPECT_TRUE(zk::CompareSnapshots(targetAfter, *backup.Snapshot).empty());
    // The module keeps its own address; with the option, that is the one difference.
    EXPECT_EQ(Sim().ConfigByte(kTarget, zk::cfgModuleAddress), kTarget);
    zk::CompareOptions withAddress;
    withAddress.AddressAndSpeed = true;
    // With address and speed compared, only the address differs: the target's 2 against the
    // backup's 1.
    const auto differences = zk::CompareSnapshots(targetAfter, *backup.Snapshot, withAddress);
    ASSERT_EQ(differences.size(), 1u);
    EXPECT_EQ(differences[0].Text(), "adresa modulu: 2 → 1");
    // The calibration bytes 7 stay the module's.
    EXPECT_EQ(Sim().ConfigByte(kTarget, zk::CalBlockAddress(0, 0) + 7), 0);

    // The backup taken before undoes the restore.
    const zk::LoadedBackup undo = zk::LoadBackupFile(plan.UndoFile);
    ASSERT_TRUE(undo.Snapshot) << undo.Error;
    // The plan is reused. PrepareRestore reads the target as it now is and fills the plan anew, so
    // its writes lead back to targetBefore.
    ASSERT_TRUE(zk::PrepareRestore(target, *undo.Snapshot, {}, plan, observer).Ok());
    ASSERT_TRUE(zk::WriteCells(target, plan.Writes, observer).Ok());
    EXPECT_EQ(Read(kTarget), targetBefore);
}

TEST_P(BackupSimulator, AddressAndSpeedTakenFromTheFileWhenAsked) {
    // The speed code is changed only in memory, so a 6 on the target can only have come from the
    // restore.
    zk::ModuleSnapshot backup = Read(kSource);
    backup.Config.BaudCode = 6;
    zk::DriverModuleLink target = Link(kTarget);
    zk::CompareOptions options;
    options.AddressAndSpeed = true;
    zk::RestorePlan plan;
    ASSERT_TRUE(zk::PrepareRestore(target, backup, options, plan, observer).Ok());
    ASSERT_TRUE(zk::WriteCells(target, plan.Writes, observer).Ok());
    // These are checked through the simulator directly rather than by a read over a link.
    EXPECT_EQ(Sim().ConfigByte(kTarget, zk::cfgModuleAddress), kSource);
    EXPECT_EQ(Sim().ConfigByte(kTarget, zk::cfgBaudCode), 6);
}

TEST_P(BackupSimulator, AnotherModelsBackupIsRefusedBeforeAnyWrite) {
    Personalise();
    const zk::ModuleSnapshot backup = Read(kSource);
    const zk::ModuleSnapshot before = Read(kOther);
    // Counting from here shows that PrepareRestore used exactly three exchanges, the
    // identification reads, and wrote nothing.
    const std::uint64_t exchanges = Sim().ExchangeCount();
    zk::DriverModuleLink other = Link(kOther);
    zk::RestorePlan plan;
    const zk::ServiceResult result = zk::PrepareRestore(other, backup, {}, plan, observer);
    EXPECT_EQ(result.Error, zk::ServiceError::WrongModel);
    EXPECT_EQ(result.Text, "Záloha je z modulu ZK-4411, připojen je ZK-4412; nic nebylo zapsáno.");
    EXPECT_EQ(Sim().ExchangeCount(), exchanges + 3);
    EXPECT_EQ(Read(kOther), before);
}

TEST_P(BackupSimulator, ARefusedWriteIsCaughtByItsReadBack) {
    Personalise();
    const zk::ModuleSnapshot backup = Read(kSource);
    zksim::FaultPlan faults;
    // The expectations below show this rule lets the first two planned writes through and refuses
    // the third. WriteCells catches the refusal when it reads the cell back.
    faults.Rules.push_back({zksim::Fault::RefuseConfigWrite, 0.0, 3, 0});
    Sim().SetFaults(faults);
    zk::DriverModuleLink target = Link(kTarget);
    zk::RestorePlan plan;
    ASSERT_TRUE(zk::PrepareRestore(target, backup, {}, plan, observer).Ok());
    const zk::ServiceResult result = zk::WriteCells(target, plan.Writes, observer);
    EXPECT_EQ(result.Error, zk::ServiceError::Mismatch);
    EXPECT_EQ(result.Cell, plan.Writes[2].Address);
    // The write before the refused one stays on the module; nothing is rolled back.
    EXPECT_EQ(Sim().ConfigByte(kTarget, plan.Writes[1].Address), plan.Writes[1].Value);
}

std::string KindName(const ::testing::TestParamInfo<zk::InterfaceKind>& p) {
    // Only two kinds are instantiated, so anything other than ikCom is named as the LAN converter.
    return p.param == zk::ikCom ? "ComPort" : "LanConverter";
}

INSTANTIATE_TEST_SUITE_P(Lines, BackupSimulator, ::testing::Values(zk::ikCom, zk::ikLanConverter),
                         KindName);

}  // namespace
