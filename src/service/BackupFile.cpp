/*
 * Turns a module's configuration snapshot into an indented JSON backup and back. Writing emits
 * readable named fields (identity, address, speed, input ranges, digital negations and initial
 * states, decoded calibration) beside a raw section with the identification and page-0 bytes in
 * hex. Reading rebuilds the snapshot only from the raw bytes and the calibration byte strings. It
 * then requires every named field to equal what those bytes decode to, so an edited field that
 * disagrees gets the whole file refused. Saving goes through atomic file writing; the new-name
 * variant adds a numeric suffix until a name is free.
 */
#include "service/BackupFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <ctime>
#include <limits>
#include <nlohmann/json.hpp>
#include <sstream>
#include <utility>

#include "core/BoundedFileRead.h"
#include "core/PrintableText.h"
#include "core/SystemErrorText.h"
#include "platform/AtomicFileReplace.h"
#include "protocol/BaudCode.h"
#include "protocol/ConfigMap.h"

namespace zk {
namespace {

using Json = nlohmann::ordered_json;

// A file whose format differs is not treated as a backup at all, while a matching format with
// another version is refused with that version named.
constexpr const char* kFormatName = "zksetup-zaloha-konfigurace";
constexpr int kFormatVersion = 1;
// A backup is some 60 kB; a file far larger is not one.
constexpr std::size_t kMaxFileSize = 4 << 20;
// Names tried for a backup of its own before giving up.
constexpr unsigned kMaxNameAttempts = 1000;
// Each of the negation and initial-state arrays has four bytes of eight bits; channel c is bit c %
// 8 of byte c / 8, so DIN10 is bit 2 of byte 1.
constexpr unsigned kDigitalChannels = 32;

// Page-0 cells of a snapshot, in SnapshotCells() order.
std::vector<std::uint16_t> Page0Cells() {
    // Cells from kCalibrationAreaStart upward are stored per calibration block instead, so only
    // the cells below it go into raw.page0.
    std::vector<std::uint16_t> cells;
    for (const std::uint16_t cell : SnapshotCells())
        if (cell < kCalibrationAreaStart) cells.push_back(cell);
    return cells;
}

std::string HexByte(std::uint8_t byte) {
    static const char digits[] = "0123456789ABCDEF";
    // Upper-case two-digit form; for example, 0x0F gives "0F". ParseHexBytes accepts either case.
    return {digits[byte >> 4], digits[byte & 0x0F]};
}

template <typename Bytes>
std::string HexBytes(const Bytes& bytes) {
    std::string text;
    // Single spaces go between bytes and none at the ends; for example, {0xF4, 0xFF} gives "F4
    // FF".
    for (const auto byte : bytes) {
        if (!text.empty()) text += ' ';
        text += HexByte(static_cast<std::uint8_t>(byte));
    }
    return text;
}

// "F4 FF 10" -> bytes; empty when the text is not `count` hexadecimal pairs.
std::optional<std::vector<std::uint8_t>> ParseHexBytes(const std::string& text, std::size_t count) {
    std::vector<std::uint8_t> bytes;
    std::istringstream words(text);
    std::string word;
    // Splits on any whitespace, so extra spaces between pairs are accepted. A word of another
    // length or with a non-hex character refuses the whole text.
    while (words >> word) {
        if (word.size() != 2 || !std::isxdigit(static_cast<unsigned char>(word[0])) ||
            !std::isxdigit(static_cast<unsigned char>(word[1])))
            return std::nullopt;
        bytes.push_back(static_cast<std::uint8_t>(std::stoul(word, nullptr, 16)));
    }
    // Checked after parsing, so too few or too many pairs both give nullopt, as does empty text
    // when count is nonzero.
    if (bytes.size() != count) return std::nullopt;
    return bytes;
}

// Bit 0 is the lowest; for example, mask 0x05 has bits 0 and 2 set.
bool Bit(std::uint8_t mask, unsigned bit) { return (mask >> bit & 1) != 0; }

Json SpeedJson(std::uint8_t code) {
    Json speed = {{"baudCode", code}};
    // A code that BaudOfCode maps to 0 is written as null, while baudCode still keeps it; reading
    // compares only baudCode.
    speed["baud"] = BaudOfCode(code) != 0 ? Json(BaudOfCode(code)) : Json(nullptr);
    return speed;
}

Json CalibrationJson(unsigned input, unsigned range, const CalibrationBytes& bytes) {
    // The decoded fields are there for people to read. On load, CheckNamed only compares them with
    // what the stored bytes decode to, so they never change the restored values.
    const CalibrationBlock block = DecodeCalibrationBlock(bytes);
    Json entry = {{"input", "AIN" + std::to_string(input)},
                  {"rangeCode", range},
                  {"range", RangeText(range)},
                  {"address", CalBlockAddress(input, range)},
                  {"offset", block.Offset},
                  {"gainCode", block.GainCode},
                  {"gainDivisor", block.GainDivisor}};
    // A zero divisor gives null instead of a division; gainCode 3 with divisor 2 gives 1.5. The
    // "gain" member is not compared on load.
    entry["gain"] =
        block.GainDivisor != 0 ? Json(double(block.GainCode) / block.GainDivisor) : Json(nullptr);
    entry["exponentCode"] = block.ExponentCode;
    entry["bytes"] = HexBytes(bytes);
    return entry;
}

// A refusal while reading a file: the message says what is wrong.
struct Damaged {
    std::string Message;
};

[[noreturn]] void Fail(const std::string& what) {
    throw Damaged{"Záloha je poškozena: " + what + "."};
}

void Expect(bool agrees, const std::string& what) {
    if (!agrees) Fail(what + " nesouhlasí s uloženými bajty");
}

// A non-object is refused too, so asking a number or an array for a member fails with this message
// rather than a library exception.
const Json& Member(const Json& object, const char* name) {
    if (!object.is_object() || !object.contains(name))
        Fail(std::string("chybí položka \"") + name + "\"");
    return object.at(name);
}

// An integer that T holds; a larger one is refused, never cut to T's width.
template <typename T>
T Number(const Json& object, const char* name) {
    const Json& value = Member(object, name);
    if (!value.is_number_integer()) Fail(std::string("položka \"") + name + "\" není celé číslo");
    // The check uses the JSON value's own signedness before get<T>, so -1 for an unsigned field,
    // or 5000000000 for a 32-bit one, fails instead of wrapping.
    const bool fits = value.is_number_unsigned() ? std::in_range<T>(value.get<std::uint64_t>())
                                                 : std::in_range<T>(value.get<std::int64_t>());
    if (!fits) Fail(std::string("položka \"") + name + "\" je mimo svůj rozsah");
    return value.get<T>();
}

std::string Text(const Json& object, const char* name) {
    const Json& value = Member(object, name);
    if (!value.is_string()) Fail(std::string("položka \"") + name + "\" není text");
    return value.get<std::string>();
}

// The exact length is required because the callers' loops index by position without further bounds
// checks.
const Json& Array(const Json& object, const char* name, std::size_t size) {
    const Json& value = Member(object, name);
    if (!value.is_array() || value.size() != size)
        Fail(std::string("položka \"") + name + "\" nemá " + std::to_string(size) + " prvků");
    return value;
}

// The raw bytes first: they are what a restore writes.
ModuleSnapshot RawOf(const Json& root) {
    ModuleSnapshot snapshot;
    const Json& raw = Member(root, "raw");
    // The first two parts become Type and the last part Version, matching the Type + Version order
    // in which SnapshotToJson writes them.
    const auto identity = ParseHexBytes(Text(raw, "identification"), 3 * kIdentifyPartSize);
    if (!identity) Fail("identifikace není 12 bajtů");
    snapshot.Identity.Type.assign(identity->begin(), identity->begin() + 2 * kIdentifyPartSize);
    snapshot.Identity.Version.assign(identity->begin() + 2 * kIdentifyPartSize, identity->end());

    const Json& page0 = Member(raw, "page0");
    const std::vector<std::uint16_t> cells = Page0Cells();
    // The count must match, and the loop below demands every expected key, so a missing cell
    // fails; each value must be a single hex pair.
    if (!page0.is_object() || page0.size() != cells.size()) Fail("buňky stránky 0 nejsou úplné");
    for (const std::uint16_t cell : cells) {
        const std::string key = std::to_string(cell);
        const auto byte = ParseHexBytes(Text(page0, key.c_str()), 1);
        if (!byte) Fail(CellName(cell) + " není bajt");
        SetCell(snapshot, cell, byte->front());
    }

    const Json& blocks = Array(root, "calibration", kAnalogInputCount * kRangeCodeCount);
    std::vector<bool> seen(kAnalogInputCount * kRangeCodeCount);
    for (const Json& entry : blocks) {
        // Each input owns 128 bytes from kCalibrationAreaStart, so kCalibrationAreaStart + 260
        // gives input 2. An address below the area maps to kAnalogInputCount, which the check
        // below refuses.
        const auto input = Number<unsigned>(entry, "address") >= kCalibrationAreaStart
                               ? (Number<unsigned>(entry, "address") - kCalibrationAreaStart) / 128
                               : kAnalogInputCount;
        const auto range = Number<unsigned>(entry, "rangeCode");
        // The address must equal the block address of its input and range, and `seen` refuses a
        // second entry for the same pair. With exactly inputs × ranges entries and no repeats,
        // every block gets filled.
        if (input >= kAnalogInputCount || range >= kRangeCodeCount ||
            Number<unsigned>(entry, "address") != CalBlockAddress(input, range) ||
            seen[input * kRangeCodeCount + range])
            Fail("kalibrační blok na adrese " + std::to_string(Number<unsigned>(entry, "address")) +
                 " nepatří žádnému vstupu a rozsahu nebo se opakuje");
        seen[input * kRangeCodeCount + range] = true;
        const auto bytes = ParseHexBytes(Text(entry, "bytes"), kCalibrationStoredBytes);
        if (!bytes)
            Fail("kalibrace AIN" + std::to_string(input) + " " + RangeText(range) +
                 " nemá 7 bajtů");
        std::copy(bytes->begin(), bytes->end(), snapshot.Calibration[input][range].begin());
    }
    return snapshot;
}

// Every named field must say what the raw bytes say.
void CheckNamed(const Json& root, const ModuleSnapshot& s) {
    // Runs only after RawOf has succeeded, so the calibration array already has its full size and
    // valid addresses.
    const Json& module = Member(root, "module");
    Expect(Text(module, "model") == ModelText(s.Identity), "model");
    Expect(Text(module, "version") == VersionText(s.Identity), "verze");
    Expect(Text(module, "identification") == IdentificationText(s.Identity), "identifikace");
    Expect(Number<unsigned>(root, "address") == s.Config.Address, "adresa modulu");
    // Only the code is compared; the derived baud value is never read back.
    Expect(Number<unsigned>(Member(root, "speed"), "baudCode") == s.Config.BaudCode, "rychlost");

    const Json& inputs = Array(root, "analogInputs", kAnalogInputCount);
    for (unsigned i = 0; i < kAnalogInputCount; ++i) {
        const std::string name = "AIN" + std::to_string(i);
        Expect(Text(inputs[i], "input") == name &&
                   Number<unsigned>(inputs[i], "rangeCode") == s.Config.InputRange[i] &&
                   Text(inputs[i], "range") == RangeText(s.Config.InputRange[i]),
               name + " rozsah");
    }
    const Json& dins = Array(root, "digitalInputs", kDigitalChannels);
    const Json& douts = Array(root, "digitalOutputs", kDigitalChannels);
    for (unsigned c = 0; c < kDigitalChannels; ++c) {
        const unsigned group = c / 8, bit = c % 8;
        const std::string din = "DIN" + std::to_string(c), dout = "DOUT" + std::to_string(c);
        const Json& in = dins[c];
        const Json& out = douts[c];
        Expect(Text(in, "input") == din &&
                   Member(in, "negation") == Bit(s.Config.DinNegation[group], bit),
               din + " negace");
        Expect(Text(out, "output") == dout &&
                   Member(out, "negation") == Bit(s.Config.DoutNegation[group], bit),
               dout + " negace");
        // Unlike negation, initialState is the number 0 or 1, as SnapshotToJson writes it.
        Expect(Number<unsigned>(out, "initialState") ==
                   (Bit(s.Config.DoutInitialState[group], bit) ? 1u : 0u),
               dout + " počáteční stav");
    }
    for (const Json& entry : Member(root, "calibration")) {
        const unsigned address = Number<unsigned>(entry, "address");
        // No underflow check here, because RawOf has already refused any entry below the area or
        // not at the block of its input and range.
        const unsigned input = (address - kCalibrationAreaStart) / 128;
        const unsigned range = Number<unsigned>(entry, "rangeCode");
        const CalibrationBlock block = DecodeCalibrationBlock(s.Calibration[input][range]);
        Expect(Text(entry, "input") == "AIN" + std::to_string(input) &&
                   Text(entry, "range") == RangeText(range) &&
                   Number<int>(entry, "offset") == block.Offset &&
                   Number<unsigned>(entry, "gainCode") == block.GainCode &&
                   Number<unsigned>(entry, "gainDivisor") == block.GainDivisor &&
                   Number<unsigned>(entry, "exponentCode") == block.ExponentCode,
               "kalibrace AIN" + std::to_string(input) + " " + RangeText(range));
    }
}

// The local time to the second in yyyymmdd-hhmmss form. Two saves in the same second get the same
// file name, which SaveBackupFileUnderNewName resolves with a suffix.
std::string LocalTimeStamp() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
    return text;
}

}  // namespace

std::string SnapshotToJson(const ModuleSnapshot& s) {
    // Ordered JSON keeps insertion order, so the named fields come first in the file and raw comes
    // last.
    Json root;
    root["format"] = kFormatName;
    root["formatVersion"] = kFormatVersion;
    root["module"] = {{"identification", IdentificationText(s.Identity)},
                      {"model", ModelText(s.Identity)},
                      {"version", VersionText(s.Identity)}};
    root["address"] = s.Config.Address;
    root["speed"] = SpeedJson(s.Config.BaudCode);

    Json inputs = Json::array();
    for (unsigned i = 0; i < kAnalogInputCount; ++i)
        inputs.push_back({{"input", "AIN" + std::to_string(i)},
                          {"rangeCode", s.Config.InputRange[i]},
                          {"range", RangeText(s.Config.InputRange[i])}});
    root["analogInputs"] = inputs;

    Json dins = Json::array(), douts = Json::array();
    for (unsigned c = 0; c < kDigitalChannels; ++c) {
        const unsigned group = c / 8, bit = c % 8;
        dins.push_back({{"input", "DIN" + std::to_string(c)},
                        {"negation", Bit(s.Config.DinNegation[group], bit)}});
        douts.push_back({{"output", "DOUT" + std::to_string(c)},
                         {"negation", Bit(s.Config.DoutNegation[group], bit)},
                         {"initialState", Bit(s.Config.DoutInitialState[group], bit) ? 1 : 0}});
    }
    root["digitalInputs"] = dins;
    root["digitalOutputs"] = douts;

    Json blocks = Json::array();
    for (unsigned input = 0; input < kAnalogInputCount; ++input)
        for (unsigned range = 0; range < kRangeCodeCount; ++range)
            blocks.push_back(CalibrationJson(input, range, s.Calibration[input][range]));
    root["calibration"] = blocks;

    Json page0 = Json::object();
    for (const std::uint16_t cell : Page0Cells())
        page0[std::to_string(cell)] = HexByte(CellOf(s, cell));
    root["raw"] = {{"identification", HexBytes(s.Identity.Type + s.Identity.Version)},
                   {"page0", page0}};
    // Invalid UTF-8 in any text is replaced instead of making dump throw; the trailing newline
    // ends the file.
    return root.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

LoadedBackup SnapshotFromJson(std::string_view text) {
    LoadedBackup loaded;
    // With exceptions off, a syntax error gives a discarded value. This and any other format name
    // get the "not a backup" message, while later problems are reported as damage.
    const Json root = Json::parse(text.begin(), text.end(), nullptr, false);
    if (root.is_discarded() || !root.is_object() || !root.contains("format") ||
        root["format"] != kFormatName) {
        loaded.Error = "Soubor není záloha konfigurace modulu.";
        return loaded;
    }
    try {
        // The version is checked before anything else, so a newer format is named rather than
        // reported as damaged.
        if (Number<int>(root, "formatVersion") != kFormatVersion)
            throw Damaged{"Záloha je ve formátu verze " +
                          std::to_string(Number<int>(root, "formatVersion")) +
                          ", který tento program nezná."};
        ModuleSnapshot snapshot = RawOf(root);
        CheckNamed(root, snapshot);
        // Set only when both steps pass; after any error, Snapshot is left as constructed and only
        // Error is filled.
        loaded.Snapshot = snapshot;
    } catch (const Damaged& damaged) {
        loaded.Error = damaged.Message;
    } catch (const nlohmann::json::exception&) {
        loaded.Error = "Záloha je poškozena: položky nemají očekávaný tvar.";
    }
    return loaded;
}

bool SaveBackupFile(const std::string& path, const ModuleSnapshot& snapshot, ExistingFile existing,
                    std::string& error) {
    // Keep makes an existing file at path a failure instead of overwriting it.
    const int failure = zkplatform::WriteFileAtomically(path, SnapshotToJson(snapshot),
                                                        existing == ExistingFile::Replace
                                                            ? zkplatform::ExistingName::Replace
                                                            : zkplatform::ExistingName::Keep);
    if (failure == 0) return true;
    error = "Zálohu nelze uložit do " + PrintableText(path) + ": " + SystemErrorText(failure) + ".";
    return false;
}

bool SaveBackupFileUnderNewName(const std::string& folder, const ModuleSnapshot& snapshot,
                                const std::string& kind, std::string& path, std::string& error) {
    // Computed once, so every attempt shares one timestamp.
    const std::string name = BackupFileName(folder, snapshot, kind);
    // Strips the ".json" that BackupFileName always appends.
    const std::string stem = name.substr(0, name.size() - std::string_view(".json").size());
    for (unsigned n = 1; n <= kMaxNameAttempts; ++n) {
        // Attempt 1 uses the plain name, then stem-2.json, stem-3.json and so on up to
        // stem-1000.json. Only EEXIST moves on to the next name; any other error stops at once.
        const std::string candidate = n == 1 ? name : stem + "-" + std::to_string(n) + ".json";
        const int failure = zkplatform::WriteFileAtomically(candidate, SnapshotToJson(snapshot),
                                                            zkplatform::ExistingName::Keep);
        if (failure == EEXIST) continue;
        if (failure != 0) {
            error = "Zálohu nelze uložit do " + PrintableText(candidate) + ": " +
                    SystemErrorText(failure) + ".";
            return false;
        }
        path = candidate;
        return true;
    }
    error =
        "Zálohu nelze uložit do " + PrintableText(name) + ": všechna podobná jména jsou obsazena.";
    return false;
}

LoadedBackup LoadBackupFile(const std::string& path) {
    LoadedBackup loaded;
    // Reads at most kMaxFileSize bytes. An open or read error is reported first, and TooLarge
    // marks a file that was longer.
    const BoundedFileRead file = ReadBoundedFile(path, kMaxFileSize);
    if (!file.Error.empty()) {
        loaded.Error = "Soubor " + PrintableText(path) + " nelze otevřít: " + file.Error + ".";
        return loaded;
    }
    if (file.TooLarge) {
        loaded.Error = "Soubor " + PrintableText(path) + " je příliš velký na zálohu konfigurace.";
        return loaded;
    }
    return SnapshotFromJson(file.Text);
}

std::string BackupFileName(const std::string& folder, std::string_view model, unsigned address,
                           const std::string& kind) {
    // An empty model becomes "modul", and slashes, spaces and control characters become '_', so "A
    // B/1" gives "A_B_1" and cannot add a path separator.
    std::string name = model.empty() ? std::string("modul") : std::string(model);
    for (char& c : name)
        if (c == '/' || c == ' ' || static_cast<unsigned char>(c) < 0x20) c = '_';
    return folder + "/" + kind + "-" + name + "-adresa-" + std::to_string(address) + "-" +
           LocalTimeStamp() + ".json";
}

std::string BackupFileName(const std::string& folder, const ModuleSnapshot& snapshot,
                           const std::string& kind) {
    // Names the file after the model text and module address taken from the snapshot itself.
    return BackupFileName(folder, ModelText(snapshot.Identity), snapshot.Config.Address, kind);
}

}  // namespace zk
