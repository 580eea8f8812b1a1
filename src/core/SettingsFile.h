#pragma once

#include <string>

#include "core/SettingsLocation.h"
#include "core/TData.h"

namespace zk {

inline constexpr const char* kSettingsFileName = "zksetup.ini";

// Stands in for the executable's folder in the choice of the settings file
// (SettingsLocation.h); empty (the default) means the executable's own
// folder. Tests point it elsewhere.
void SetSettingsFolder(std::string folder);

// Where the settings are read from and written to, chosen anew on each call.
SettingsLocation CurrentSettingsLocation();
// The file the settings are written to.
std::string SettingsFilePath();

// Loads the connection settings into the record. False when the record is
// absent or the file names no interface (every field then keeps its value).
bool ReadSettings(TData* data);

// Saves the connection settings; keys not written keep their values, and the
// file's other sections, keys and comments survive. The old file is replaced
// atomically; a file far above a settings file's size is left as it is. False
// when the record is absent or the file cannot be written, with `failure`
// naming the file and the reason.
bool WriteSettings(const TData* data, std::string& failure);
bool WriteSettings(const TData* data);

}  // namespace zk
