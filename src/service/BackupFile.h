#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "service/ModuleSnapshot.h"

namespace zk {

// The backup file: JSON (UTF-8) with the module's identity, its settings and
// calibration constants as named, readable fields, and the raw bytes of every
// cell. A restore takes the raw bytes; a file whose named fields do not agree
// with them counts as damaged.

std::string SnapshotToJson(const ModuleSnapshot& snapshot);

struct LoadedBackup {
    std::optional<ModuleSnapshot> Snapshot;
    std::string Error;  // why the text is no usable backup (Czech)
};

LoadedBackup SnapshotFromJson(std::string_view text);

enum class ExistingFile {
    Refuse,   // anything at the name (a file, a link, even a dangling one) stays
    Replace,  // a regular file at the name is replaced
};

// Writes the file in one step (a temporary file in the same folder renamed
// to the name). False with the reason (Czech).
bool SaveBackupFile(const std::string& path, const ModuleSnapshot& snapshot, ExistingFile existing,
                    std::string& error);

// Saves under BackupFileName(folder, snapshot, kind), or with "-2", "-3", ...
// before ".json" when that name is taken: a name of its own, never a file
// replaced. `path` is the name used.
bool SaveBackupFileUnderNewName(const std::string& folder, const ModuleSnapshot& snapshot,
                                const std::string& kind, std::string& path, std::string& error);

LoadedBackup LoadBackupFile(const std::string& path);

// "<folder>/zaloha-ZK-4411-adresa-1-20240501-142310.json": a backup named
// after the module's model ("modul" when the model text is empty), its
// address and the local time; `kind` replaces "zaloha".
std::string BackupFileName(const std::string& folder, std::string_view model, unsigned address,
                           const std::string& kind = "zaloha");
// The same for the module a snapshot was read from.
std::string BackupFileName(const std::string& folder, const ModuleSnapshot& snapshot,
                           const std::string& kind = "zaloha");

}  // namespace zk
