#include "service/ModuleRestore.h"

#include "comm/ModuleLink.h"
#include "service/BackupFile.h"

namespace zk {

std::vector<CellWrite> RestoreWrites(const ModuleSnapshot& module, const ModuleSnapshot& backup,
                                     bool addressAndSpeed) {
    std::vector<CellWrite> writes;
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
    if (!backupModel)
        return {ServiceError::WrongModel, 0, 0,
                "Záloha je z modulu " + ModelText(backup.Identity) +
                    ", který program nezná; nic nebylo zapsáno."};
    if (!moduleModel)
        return {ServiceError::WrongModel, 0, 0,
                "Připojený modul " + ModelText(module) + " program nezná; nic nebylo zapsáno."};
    if (*moduleModel != *backupModel)
        return {ServiceError::WrongModel, 0, 0,
                "Záloha je z modulu " + ModelText(backup.Identity) + ", připojen je " +
                    ModelText(module) + "; nic nebylo zapsáno."};
    return {};
}

ServiceResult PrepareRestore(ModuleLink& link, const ModuleSnapshot& backup,
                             const CompareOptions& options, const UndoTarget& undo,
                             RestorePlan& plan, TransferObserver& observer) {
    const IdentifyResult identified = IdentifyModule(link);
    if (!identified.Ok()) return {ServiceError::NoReply, identified.Status, 0, identified.Text};
    if (ServiceResult refused = CheckSameModel(identified.Identity, backup); !refused.Ok())
        return refused;

    RestorePlan prepared;
    if (ServiceResult read = ReadModuleSnapshot(link, prepared.Module, observer); !read.Ok())
        return read;
    if (ServiceResult refused = CheckSameModel(prepared.Module.Identity, backup); !refused.Ok())
        return refused;

    prepared.UndoFile = !undo.Path.empty()
                            ? undo.Path
                            : BackupFileName(undo.Folder, prepared.Module, "pred-obnovou");
    std::string error;
    if (!SaveBackupFile(prepared.UndoFile, prepared.Module, error))
        return {ServiceError::File, 0, 0, error};

    prepared.Differences = CompareSnapshots(prepared.Module, backup, options);
    prepared.Writes = RestoreWrites(prepared.Module, backup, options.AddressAndSpeed);
    plan = std::move(prepared);
    return {};
}

ServiceResult WriteCells(ModuleLink& link, const std::vector<CellWrite>& writes,
                         TransferObserver& observer) {
    for (std::size_t n = 0; n < writes.size(); ++n) {
        if (ServiceResult written = WriteCellChecked(link, writes[n].Address, writes[n].Value);
            !written.Ok())
            return written;
        observer.Progress(n + 1, writes.size());
        if (n + 1 < writes.size() && !observer.KeepGoing())
            return {ServiceError::Stopped, 0, writes[n].Address, "Zastaveno."};
    }
    return {};
}

}  // namespace zk
