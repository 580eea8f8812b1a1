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

// Refuses (WrongModel, with the first reason) a backup with a value the
// module's model does not take, whether or not the restore would write it: a
// range that is not one of its input's kind, a speed code outside 0-8 (the
// module would start at no speed at all). Every byte is an address.
ServiceResult CheckRestorable(const ModuleIdentity& module, const ModuleSnapshot& backup);

struct RestorePlan {
    ModuleSnapshot Module;                // the module as it was
    std::string UndoFile;                 // where that was saved (SaveUndoBackup)
    std::vector<Difference> Differences;  // module → backup
    std::vector<CellWrite> Writes;
};

// Everything before the first write: identifies the module, refuses another
// model's backup and one the model cannot take (CheckRestorable), reads the
// module and works out the differences and the cells to write. Writes
// nothing, to the module or to a file.
ServiceResult PrepareRestore(ModuleLink& link, const ModuleSnapshot& backup,
                             const CompareOptions& options, RestorePlan& plan,
                             TransferObserver& observer);

// Where the backup of the module as it is goes: `Path` (a file there only
// with `ReplaceExisting`), else a name of its own in `Folder`
// (SaveBackupFileUnderNewName, "pred-obnovou-...").
struct UndoTarget {
    std::string Folder;
    std::string Path;
    bool ReplaceExisting = false;
};

// Saves the module as the plan found it, so that the restore can be undone,
// and records the file in the plan. File on failure.
ServiceResult SaveUndoBackup(const UndoTarget& undo, RestorePlan& plan);

// Writes the cells in order, each read back; stops at the first failure or
// when the observer says so (the cells written before stay written).
// `written`, when given, counts the cells written and read back.
ServiceResult WriteCells(ModuleLink& link, const std::vector<CellWrite>& writes,
                         TransferObserver& observer, std::size_t* written = nullptr);

}  // namespace zk
