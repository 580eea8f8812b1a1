#pragma once

#include <string>
#include <vector>

#include "service/ModuleSnapshot.h"
#include "service/SnapshotCompare.h"

namespace zk {

// A restore writes a backup into a module of the same model: first it shows
// what would change and keeps a backup of the module as it is (so that the
// restore can be undone), then it writes only the cells that differ, each
// read back.

struct CellWrite {
    std::uint16_t Address = 0;
    std::uint8_t Value = 0;
    friend bool operator==(const CellWrite&, const CellWrite&) = default;
};

// The cells of `backup` that differ from `module`, in SnapshotCells() order;
// the address and the speed only with `addressAndSpeed`.
std::vector<CellWrite> RestoreWrites(const ModuleSnapshot& module, const ModuleSnapshot& backup,
                                     bool addressAndSpeed);

// Refuses (WrongModel, with the reason) a backup of another model than the
// module's, or a module or backup of no known model.
ServiceResult CheckSameModel(const ModuleIdentity& module, const ModuleSnapshot& backup);

struct RestorePlan {
    ModuleSnapshot Module;                // the module as it was
    std::string UndoFile;                 // where that was saved
    std::vector<Difference> Differences;  // module → backup
    std::vector<CellWrite> Writes;
};

// Where the backup of the module as it is goes: `Path`, else a name of its
// own (BackupFileName) in `Folder`.
struct UndoTarget {
    std::string Folder;
    std::string Path;
};

// Everything before the first write: identifies the module and refuses
// another model's backup, reads the module, saves it as the undo backup and
// works out the differences and the cells to write. Writes nothing.
ServiceResult PrepareRestore(ModuleLink& link, const ModuleSnapshot& backup,
                             const CompareOptions& options, const UndoTarget& undo,
                             RestorePlan& plan, TransferObserver& observer);

// Writes the cells in order, each read back; stops at the first failure or
// when the observer says so (the cells written before stay written).
ServiceResult WriteCells(ModuleLink& link, const std::vector<CellWrite>& writes,
                         TransferObserver& observer);

}  // namespace zk
