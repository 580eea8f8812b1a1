#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "service/CalibrationRecord.h"

namespace zk {

// The record's master file: JSON (UTF-8) in a versioned format, with every
// reading, the decisions, the constants before and after, the reference, the
// technician and the times, and a SHA-256 over its canonical content (the
// object without "sha256", keys sorted, no blanks), checked on load, so that
// a record edited after it was saved is told from one that was not.

inline constexpr const char* kRecordFormatName = "zksetup-protokol-kalibrace";
inline constexpr int kRecordFormatVersion = 1;

std::string RecordToJson(const CalibrationRecord& record);
// The hash RecordToJson puts in the file.
std::string RecordHash(const CalibrationRecord& record);

// The SHA-256 of a text, 64 lower-case hexadecimal digits.
std::string Sha256Hex(std::string_view text);

struct LoadedRecord {
    std::optional<CalibrationRecord> Record;  // the content, also when the hash differs
    bool HashMatches = false;
    std::string Hash;   // as stored
    std::string Error;  // why the text is no record, or that it was edited (Czech)

    bool Valid() const { return Record && HashMatches; }
};

LoadedRecord RecordFromJson(std::string_view text);
LoadedRecord LoadRecordFile(const std::string& path);

// The folder a module's records are kept in, below `root`: by the serial
// number the technician entered ("vyrobni-cislo-A1234"), else by model and
// address ("ZK-4411-adresa-1").
std::string ModuleRecordFolder(const std::string& root, const RecordedModule& module);

// The folder records are kept in unless told otherwise:
// $XDG_DATA_HOME/zksetup/kalibrace, else ~/.local/share/zksetup/kalibrace.
std::string DefaultRecordRoot();

// Saves the record in its module's folder below `root` (made when missing) as
// "protokol-AIN3-rozsah-0-20250301-081502.json" after its finishing time, or
// with "-2", "-3", ... before ".json" when that name is taken: never over
// another file. False with the reason (Czech).
bool SaveRecordInFolder(const std::string& root, const CalibrationRecord& record, std::string& path,
                        std::string& error);

// Saves to `path`; a file there is replaced only when `replace`.
bool SaveRecordFile(const std::string& path, const CalibrationRecord& record, bool replace,
                    std::string& error);

// A path with its ".json" (if any) replaced by `extension` (".pdf").
std::string SiblingPath(const std::string& path, const std::string& extension);

}  // namespace zk
