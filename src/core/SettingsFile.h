#pragma once

#include <string>

#include "core/TData.h"

namespace zk {

inline constexpr const char* kSettingsFileName = "zksetup.ini";

// Folder of the settings file; empty (the default) means the executable's
// folder. Tests point it elsewhere.
void SetSettingsFolder(std::string folder);

// The settings file's path, built anew on each call.
std::string SettingsFilePath();

// Loads the connection settings into the record. False when the record is
// absent or the file names no interface (every field then keeps its value).
bool ReadSettings(TData* data);

// Saves the connection settings; keys not written keep their values, and the
// file's other sections, keys and comments survive. The old file is replaced
// atomically. False when the record is absent or the file cannot be written.
bool WriteSettings(const TData* data);

}  // namespace zk
