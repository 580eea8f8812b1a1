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

// Writes the file in one step (a temporary file in the same folder renamed
// over it). False with the reason.
bool SaveBackupFile(const std::string& path, const ModuleSnapshot& snapshot, std::string& error);

LoadedBackup LoadBackupFile(const std::string& path);

// "<folder>/zaloha-ZK-4411-adresa-1-20240501-142310.json": a backup named
// after the module and the local time; `kind` replaces "zaloha".
std::string BackupFileName(const std::string& folder, const ModuleSnapshot& snapshot,
                           const std::string& kind = "zaloha");

}  // namespace zk
