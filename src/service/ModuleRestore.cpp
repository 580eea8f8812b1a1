/*
 * Restores a backup snapshot onto a connected module. PrepareRestore identifies the module,
 * refuses a backup of another or unknown model or one with values the model cannot take, then
 * reads the module and works out the differences and the cells to write. SaveUndoBackup stores the
 * module as read so the restore can be undone. WriteCells then writes the planned cells one by
 * one, each checked, reporting progress and asking the observer whether to continue. Refusals come
 * back as WrongModel with a Czech reason saying nothing was written.
 */
#include "service/ModuleRestore.h"

#include "comm/ModuleLink.h"
#include "core/PrintableText.h"
#include "protocol/BaudCode.h"
#include "protocol/ConfigMap.h"
#include "service/BackupFile.h"
#include "service/ModuleIo.h"

namespace zk {

std::vector<CellWrite> RestoreWrites(const ModuleSnapshot& module, const ModuleSnapshot& backup,
                                     bool addressAndSpeed) {
    std::vector<CellWrite> writes;
    // Only differing cells are queued, so restoring a backup onto an identical module gives an
    // empty list.
    for (const std::uint16_t cell : SnapshotCells()) {
        if (IsAddressOrSpeedCell(cell) && !addressAndSpeed) continue;
        const std::uint8_t value = CellOf(backup, cell);
        if (CellOf(module, cell) != value) writes.push_back({cell, value});
    }
    return writes;
}

ServiceResult CheckSameModel(const ModuleIdentity& module, const ModuleSnapshot& backup) {
    const auto moduleModel = ModelOf(module);
    const auto backupModel = ModelOf(backup.Identity);
    // The backup's model is checked first, so when neither model is known the message names the
    // backup.
    if (!backupModel)
        return {ServiceError::WrongModel, 0, 0,
                "Záloha je z modulu " + PrintableText(ModelText(backup.Identity)) +
                    ", který program nezná; nic nebylo zapsáno."};
    if (!moduleModel)
        return {ServiceError::WrongModel, 0, 0,
                "Připojený modul " + PrintableText(ModelText(module)) +
                    " program nezná; nic nebylo zapsáno."};
    if (*moduleModel != *backupModel)
        return {ServiceError::WrongModel, 0, 0,
                "Záloha je z modulu " + PrintableText(ModelText(backup.Identity)) +
                    ", připojen je " + PrintableText(ModelText(module)) + "; nic nebylo zapsáno."};
    return {};
}

ServiceResult CheckRestorable(const ModuleIdentity& module, const ModuleSnapshot& backup) {
    const std::string model = ModelText(module);
    for (unsigned input = 0; input < kAnalogInputCount; ++input) {
        // Every input's range is checked, even one equal to the module's, so an unusable backup is
        // refused before any write.
        const std::uint8_t range = backup.Config.InputRange[input];
        if (!RangeFitsInput(model, input, range))
            return {ServiceError::WrongModel, 0, AinRangeCell(input),
                    "Záloha: rozsah " + RangeText(range) + " nepatří ke vstupu AIN" +
                        std::to_string(input) + " modulu " + PrintableText(model) +
                        "; nic nebylo zapsáno."};
    }
    // A code for which BaudOfCode gives 0 is taken as an unknown speed.
    if (BaudOfCode(backup.Config.BaudCode) == 0)
        return {ServiceError::WrongModel, 0, cfgBaudCode,
                "Záloha: rychlost s kódem " + std::to_string(backup.Config.BaudCode) +
                    " modul nezná; nic nebylo zapsáno."};
    return {};
}

ServiceResult PrepareRestore(ModuleLink& link, const ModuleSnapshot& backup,
                             const CompareOptions& options, RestorePlan& plan,
                             TransferObserver& observer) {
    const IdentifyResult identified = IdentifyModule(link);
    if (!identified.Ok()) return {ServiceError::NoReply, identified.Status, 0, identified.Text};
    // The identification alone is checked first, so a wrong model is refused without reading the
    // whole snapshot.
    if (ServiceResult refused = CheckSameModel(identified.Identity, backup); !refused.Ok())
        return refused;
    if (ServiceResult refused = CheckRestorable(identified.Identity, backup); !refused.Ok())
        return refused;

    // The plan is built locally and moved into `plan` only on success, so a failed prepare leaves
    // the caller's plan unchanged.
    RestorePlan prepared;
    if (ServiceResult read = ReadModuleSnapshot(link, prepared.Module, observer); !read.Ok())
        return read;
    // Checked again against the identity in the snapshot just read, in case it differs from the
    // earlier identification.
    if (ServiceResult refused = CheckSameModel(prepared.Module.Identity, backup); !refused.Ok())
        return refused;

    prepared.Differences = CompareSnapshots(prepared.Module, backup, options);
    prepared.Writes = RestoreWrites(prepared.Module, backup, options.AddressAndSpeed);
    plan = std::move(prepared);
    return {};
}

ServiceResult SaveUndoBackup(const UndoTarget& undo, RestorePlan& plan) {
    // With an empty Path the file gets a new name in Folder with the "pred-obnovou" prefix. The
    // name chosen comes back in `path`.
    std::string path = undo.Path;
    std::string error;
    const bool saved =
        !path.empty()
            ? SaveBackupFile(path, plan.Module,
                             undo.ReplaceExisting ? ExistingFile::Replace : ExistingFile::Refuse,
                             error)
            : SaveBackupFileUnderNewName(undo.Folder, plan.Module, "pred-obnovou", path, error);
    if (!saved) return {ServiceError::File, 0, 0, error};
    // Recorded only after the save succeeded.
    plan.UndoFile = path;
    return {};
}

ServiceResult WriteCells(ModuleLink& link, const std::vector<CellWrite>& writes,
                         TransferObserver& observer, std::size_t* written) {
    // The count rises only after a cell's write and read-back succeed, so on failure it counts the
    // cells that stay written.
    if (written != nullptr) *written = 0;
    for (std::size_t n = 0; n < writes.size(); ++n) {
        if (ServiceResult failed = WriteCellChecked(link, writes[n].Address, writes[n].Value);
            !failed.Ok())
            return failed;
        if (written != nullptr) *written = n + 1;
        observer.Progress(n + 1, writes.size());
        // The observer is asked only between writes, so the last write is never stopped. A stop
        // reports the address of the last cell written.
        if (n + 1 < writes.size() && !observer.KeepGoing())
            return {ServiceError::Stopped, 0, writes[n].Address, "Zastaveno."};
    }
    return {};
}

}  // namespace zk
