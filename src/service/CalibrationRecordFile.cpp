/*
 * Serializes a CalibrationRecord to versioned JSON with an embedded SHA-256, reads it back with
 * strict per-field checks, and writes it to disk in per-module folders. RecordToJson builds an
 * insertion-ordered object, hashes it through HashOf, and stores the hash as the last member.
 * RecordFromJson checks the format name and version, then reads every field through Member, Text,
 * Number, Whole and Flag, which throw Damaged with a Czech message. It then recomputes the hash
 * and compares it with the stored one. Saving goes through WriteFileAtomically, and
 * SaveRecordInFolder finds a free file name by retrying whenever the write reports EEXIST.
 */
#include "service/CalibrationRecordFile.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <sstream>

#include "core/BoundedFileRead.h"
#include "core/PrintableText.h"
#include "core/SettingsLocation.h"
#include "core/SystemErrorText.h"
#include "platform/AtomicFileReplace.h"
#include "protocol/RangeCode.h"
#include "service/CalibrationDecision.h"

namespace zk {
namespace {

using Json = nlohmann::ordered_json;
using SortedJson = nlohmann::json;

// A record is a few kB; a file far larger is not one.
constexpr std::size_t kMaxFileSize = 4 << 20;
// Limit on the names SaveRecordInFolder tries: the bare stem first, then the suffixes "-2" through
// "-1000".
constexpr unsigned kMaxNameAttempts = 1000;
// Member that holds the stored digest. HashOf erases it before hashing, so the digest never covers
// itself.
constexpr const char* kHashKey = "sha256";

// Renders bytes as upper-case hex pairs separated by single spaces, so {0x0A, 0xFF} becomes "0A
// FF". BytesOf parses this form back and also accepts lower case.
std::string HexBytes(const CalibrationBytes& bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    for (const std::uint8_t byte : bytes) {
        if (!text.empty()) text += ' ';
        text += digits[byte >> 4];
        text += digits[byte & 0x0F];
    }
    return text;
}

// The canonical form the hash is taken over: keys sorted, no blanks, UTF-8
// as it is.
std::string CanonicalText(const SortedJson& content) {
    // An indent of -1 gives the compact form. nlohmann::json keeps objects in a std::map, so keys
    // come out sorted whatever order they were inserted in. The replace handler substitutes
    // invalid UTF-8 instead of throwing.
    return content.dump(-1, ' ', false, SortedJson::error_handler_t::replace);
}

// Round-trips the ordered object through text into the sorted type, so the hash depends on content
// and not on key order. The same function runs when saving and when loading, so both sides hash
// identical canonical text.
std::string HashOf(const Json& root) {
    SortedJson content =
        SortedJson::parse(root.dump(-1, ' ', false, Json::error_handler_t::replace));
    // Erasing a missing key does nothing. The same call therefore works during saving, before the
    // hash exists, and on a loaded file that carries one.
    content.erase(kHashKey);
    return Sha256Hex(CanonicalText(content));
}

// Stores the raw bytes together with their decoded fields. BytesOf reads back only "bytes"; the
// address and decoded fields are informative but still covered by the hash.
Json ConstantsJson(unsigned input, unsigned range, const CalibrationBytes& bytes) {
    const CalibrationBlock block = DecodeCalibrationBlock(bytes);
    return {{"address", CalBlockAddress(input, range)},
            {"bytes", HexBytes(bytes)},
            {"offset", block.Offset},
            {"gainCode", block.GainCode},
            {"gainDivisor", block.GainDivisor},
            {"exponentCode", block.ExponentCode}};
}

// n is shorthand for RecordNumber applied to each double. The phase verdict is recomputed with
// PhasePasses, and RecordOf never reads it back.
Json PhaseJson(const std::vector<PointReading>& points) {
    Json list = Json::array();
    const auto n = RecordNumber;
    for (const PointReading& p : points)
        list.push_back({{"percentOfSpan", n(p.Percent)},
                        {"nominal", n(p.Nominal)},
                        {"applied", n(p.Applied)},
                        {"mean", n(p.Mean)},
                        {"min", n(p.Min)},
                        {"max", n(p.Max)},
                        {"count", p.Count},
                        {"error", n(p.Error)},
                        {"errorPercentOfSpan", n(p.ErrorPercent)},
                        {"pass", p.Pass}});
    return {{"pass", PhasePasses(points)}, {"points", list}};
}

// A refusal while reading a record: the message says what is wrong.
struct Damaged {
    std::string Message;
};

// Wraps the detail in a fixed Czech prefix and adds the closing full stop, so every field error
// reads as one sentence.
[[noreturn]] void Fail(const std::string& what) {
    throw Damaged{"Protokol je poškozen: " + what + "."};
}

// Also fails when the parent is not an object. A nested lookup on a wrongly typed parent therefore
// gives a readable message instead of a library exception.
const Json& Member(const Json& object, const char* name) {
    if (!object.is_object() || !object.contains(name))
        Fail(std::string("chybí položka \"") + name + "\"");
    return object.at(name);
}

std::string Text(const Json& object, const char* name) {
    const Json& value = Member(object, name);
    if (!value.is_string()) Fail(std::string("položka \"") + name + "\" není text");
    return value.get<std::string>();
}

double Number(const Json& object, const char* name) {
    const Json& value = Member(object, name);
    if (!value.is_number()) Fail(std::string("položka \"") + name + "\" není číslo");
    return value.get<double>();
}

// Accepts only JSON unsigned integers up to most, so negative and fractional numbers are refused.
// The comparison is done in 64 bits before narrowing. For example, 4294967296 against most =
// 4294967295 fails instead of wrapping to 0.
unsigned Whole(const Json& object, const char* name, unsigned most) {
    const Json& value = Member(object, name);
    if (!value.is_number_unsigned() || value.get<std::uint64_t>() > most)
        Fail(std::string("položka \"") + name + "\" není celé číslo v rozsahu 0-" +
             std::to_string(most));
    return value.get<unsigned>();
}

bool Flag(const Json& object, const char* name) {
    const Json& value = Member(object, name);
    if (!value.is_boolean()) Fail(std::string("položka \"") + name + "\" není ano/ne");
    return value.get<bool>();
}

// Expects exactly as many whitespace-separated two-digit hex words as CalibrationBytes has
// elements. An extra word fails on n == size before anything is written past the array. Too few
// words fail after the loop.
CalibrationBytes BytesOf(const Json& constants) {
    CalibrationBytes bytes{};
    std::istringstream words(Text(constants, "bytes"));
    std::string word;
    std::size_t n = 0;
    while (words >> word) {
        if (n == bytes.size() || word.size() != 2 ||
            word.find_first_not_of("0123456789ABCDEFabcdef") != std::string::npos)
            Fail("kalibrační konstanty nejsou 7 bajtů");
        // The word is already known to be two hex digits, so stoul cannot throw and the value is
        // at most 0xFF.
        bytes[n++] = static_cast<std::uint8_t>(std::stoul(word, nullptr, 16));
    }
    if (n != bytes.size()) Fail("kalibrační konstanty nejsou 7 bajtů");
    return bytes;
}

// Every point must carry all ten fields or the whole load fails. An empty array gives an empty
// vector without error.
std::vector<PointReading> PointsOf(const Json& phase) {
    std::vector<PointReading> points;
    const Json& list = Member(phase, "points");
    if (!list.is_array()) Fail("body nejsou seznam");
    for (const Json& p : list) {
        PointReading point;
        point.Percent = Number(p, "percentOfSpan");
        point.Nominal = Number(p, "nominal");
        point.Applied = Number(p, "applied");
        point.Mean = Number(p, "mean");
        point.Min = Number(p, "min");
        point.Max = Number(p, "max");
        point.Count = Whole(p, "count", 1000000);
        point.Error = Number(p, "error");
        point.ErrorPercent = Number(p, "errorPercentOfSpan");
        point.Pass = Flag(p, "pass");
        points.push_back(point);
    }
    return points;
}

// Reads the fields in a fixed order, and the first missing or wrongly typed one aborts through
// Fail. Members that RecordToJson writes but this function skips are derived from the record and
// never trusted on load. These include the range text, unit and span, the rule kind and
// acceptance, and the decision.
CalibrationRecord RecordOf(const Json& root) {
    CalibrationRecord r;
    const Json& module = Member(root, "module");
    r.Module.Identification = Text(module, "identification");
    r.Module.Model = Text(module, "model");
    r.Module.Version = Text(module, "version");
    r.Module.Address = Whole(module, "address", 255);
    r.Module.Baud = Whole(module, "baud", 4294967295u);
    r.Module.Interface = Text(module, "interface");
    r.Module.SerialNumber = Text(module, "serialNumber");

    const std::string input = Text(root, "input");
    bool known = false;
    // Accepts only the exact spellings AIN0 to AIN11. "AIN01" and "ain3" are refused.
    for (unsigned i = 0; i < 12 && !known; ++i)
        if (input == "AIN" + std::to_string(i)) {
            r.Input = i;
            known = true;
        }
    if (!known) Fail("vstup " + PrintableText(input) + " neznám");
    // The code only has to be below kRangeCodeCount. Whether the range suits the input is not
    // checked here.
    r.RangeCode = Whole(Member(root, "range"), "code", kRangeCodeCount - 1);

    const Json& reference = Member(root, "reference");
    r.Reference.Maker = Text(reference, "maker");
    r.Reference.Model = Text(reference, "model");
    r.Reference.SerialNumber = Text(reference, "serialNumber");
    r.Reference.CertificateNumber = Text(reference, "certificateNumber");
    r.Reference.CertificateDue = Text(reference, "certificateDue");
    r.Reference.Uncertainty = Text(reference, "uncertainty");
    r.ReferenceOverdue = Flag(reference, "overdue");
    r.Technician = Text(root, "technician");
    r.Ambient = Text(root, "ambient");
    r.StartedUtc = Text(root, "started");
    r.FinishedUtc = Text(root, "finished");

    const Json& rule = Member(root, "decisionRule");
    r.TolerancePercent = Number(rule, "tolerancePercentOfSpan");
    r.GuardBandPercent = Number(rule, "guardBandPercentOfSpan");
    const Json& stability = Member(root, "stability");
    r.Stability.Readings = Whole(stability, "readings", 1000000);
    r.Stability.BandPercent = Number(stability, "bandPercentOfSpan");
    r.Stability.IntervalMs = Whole(stability, "intervalMs", 4294967295u);
    r.Stability.TimeoutMs = Whole(stability, "timeoutMs", 4294967295u);
    const Json& percents = Member(root, "testPointsPercentOfSpan");
    if (!percents.is_array()) Fail("zkušební body nejsou seznam");
    for (const Json& percent : percents) {
        if (!percent.is_number()) Fail("zkušební bod není číslo");
        r.PointPercents.push_back(percent.get<double>());
    }

    r.AsFound = PointsOf(Member(root, "asFound"));
    const Json& adjustment = Member(root, "adjustment");
    r.Adjustment.Performed = Flag(adjustment, "performed");
    r.Adjustment.SkipReason = Text(adjustment, "skipReason");
    r.Adjustment.ZeroReading = Number(adjustment, "zeroReading");
    r.Adjustment.SpanReading = Number(adjustment, "spanReading");
    r.Adjustment.SpanReference = Number(adjustment, "spanReference");
    r.AsLeft = PointsOf(Member(root, "asLeft"));
    r.ConstantsBefore = BytesOf(Member(root, "constantsBefore"));
    r.ConstantsAfter = BytesOf(Member(root, "constantsAfter"));
    return r;
}

// Turns slashes, backslashes, spaces and control characters into underscores, so a typed serial
// number or model stays one path component. An empty name, "." or ".." becomes "_", so it cannot
// name the current or parent folder.
std::string FileNamePart(std::string text) {
    for (char& c : text)
        if (c == '/' || c == ' ' || c == '\\' || static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = '_';
    if (text.empty() || text == "." || text == "..") text = "_";
    return text;
}

// "20250301-081502" from "2025-03-01T08:15:02Z".
std::string StampOf(const std::string& utc) {
    // Keeps only the digits. Any count other than 14 yields the fixed placeholder, for example
    // when FinishedUtc is empty.
    std::string stamp;
    for (const char c : utc)
        if (c >= '0' && c <= '9') stamp += c;
    if (stamp.size() != 14) return "bez-casu";
    return stamp.substr(0, 8) + "-" + stamp.substr(8);
}

std::string SaveError(const std::string& path, int failure) {
    return "Protokol nelze uložit do " + PrintableText(path) + ": " + SystemErrorText(failure) +
           ".";
}

}  // namespace

// Uses OpenSSL's one-shot EVP_Digest. SHA-256 gives 32 bytes, which become 64 lower-case hex
// characters.
std::string Sha256Hex(std::string_view text) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(text.data(), text.size(), digest, &length, EVP_sha256(), nullptr);
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned i = 0; i < length; ++i) {
        hex += digits[digest[i] >> 4];
        hex += digits[digest[i] & 0x0F];
    }
    return hex;
}

// Derived members are computed from the record at save time: range text, unit, span, rule kind,
// acceptance and decision. An unknown range code gives empty text and a default RangeSpan instead
// of failing.
std::string RecordToJson(const CalibrationRecord& r) {
    const RangeFacts* facts = RangeFactsOf(r.RangeCode);
    const RangeSpan span = SpanOfRange(r.RangeCode).value_or(RangeSpan{});
    Json root;
    root["format"] = kRecordFormatName;
    root["formatVersion"] = kRecordFormatVersion;
    root["module"] = {{"identification", r.Module.Identification},
                      {"model", r.Module.Model},
                      {"version", r.Module.Version},
                      {"address", r.Module.Address},
                      {"baud", r.Module.Baud},
                      {"interface", r.Module.Interface},
                      {"serialNumber", r.Module.SerialNumber}};
    root["input"] = "AIN" + std::to_string(r.Input);
    root["range"] = {{"code", r.RangeCode},
                     {"text", facts != nullptr ? std::string(facts->Text) : std::string()},
                     {"unit", RangeUnit(r.RangeCode)},
                     {"low", span.Low},
                     {"high", span.High},
                     {"span", span.Span()}};
    root["reference"] = {{"maker", r.Reference.Maker},
                         {"model", r.Reference.Model},
                         {"serialNumber", r.Reference.SerialNumber},
                         {"certificateNumber", r.Reference.CertificateNumber},
                         {"certificateDue", r.Reference.CertificateDue},
                         {"uncertainty", r.Reference.Uncertainty},
                         {"overdue", r.ReferenceOverdue}};
    root["technician"] = r.Technician;
    root["ambient"] = r.Ambient;
    root["started"] = r.StartedUtc;
    root["finished"] = r.FinishedUtc;
    root["decisionRule"] = {
        {"kind", r.GuardBandPercent > 0 ? "guardBand" : "simple"},
        {"tolerancePercentOfSpan", RecordNumber(r.TolerancePercent)},
        {"guardBandPercentOfSpan", RecordNumber(r.GuardBandPercent)},
        {"acceptancePercentOfSpan", RecordNumber(RuleOf(r).AcceptancePercent())},
        {"text", DecisionRuleText(r, ",")}};
    root["stability"] = {{"readings", r.Stability.Readings},
                         {"bandPercentOfSpan", RecordNumber(r.Stability.BandPercent)},
                         {"intervalMs", r.Stability.IntervalMs},
                         {"timeoutMs", r.Stability.TimeoutMs}};
    Json percents = Json::array();
    for (const double percent : r.PointPercents) percents.push_back(RecordNumber(percent));
    root["testPointsPercentOfSpan"] = percents;
    root["asFound"] = PhaseJson(r.AsFound);
    root["adjustment"] = {{"performed", r.Adjustment.Performed},
                          {"skipReason", r.Adjustment.SkipReason},
                          {"zeroReading", RecordNumber(r.Adjustment.ZeroReading)},
                          {"spanReading", RecordNumber(r.Adjustment.SpanReading)},
                          {"spanReference", RecordNumber(r.Adjustment.SpanReference)}};
    root["asLeft"] = PhaseJson(r.AsLeft);
    root["constantsBefore"] = ConstantsJson(r.Input, r.RangeCode, r.ConstantsBefore);
    root["constantsAfter"] = ConstantsJson(r.Input, r.RangeCode, r.ConstantsAfter);
    const bool pass = RecordPasses(r);
    root["decision"] = {{"pass", pass}, {"text", pass ? "VYHOVUJE" : "NEVYHOVUJE"}};
    // Must come after every other member, because HashOf covers everything present. A member added
    // afterwards would make a later load report a mismatch.
    root[kHashKey] = HashOf(root);
    // Stored with two-space indentation and a trailing newline. The hash is taken over the
    // re-parsed canonical form, so this layout does not affect it.
    return root.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

// Serializes and then parses again, so the hash is read back the same way a later load would see
// it.
std::string RecordHash(const CalibrationRecord& record) {
    return RecordFromJson(RecordToJson(record)).Hash;
}

LoadedRecord RecordFromJson(std::string_view text) {
    LoadedRecord loaded;
    // Parses without exceptions; a syntax error yields a discarded value, which the check below
    // catches.
    const Json root = Json::parse(text.begin(), text.end(), nullptr, false);
    if (root.is_discarded() || !root.is_object() || !root.contains("format") ||
        root["format"] != kRecordFormatName) {
        loaded.Error = "Soubor není protokol kalibrace (nebo byl poškozen).";
        return loaded;
    }
    try {
        const Json& version = Member(root, "formatVersion");
        // Any other value, including a string, is refused. The stored value is quoted in the
        // message.
        if (version != kRecordFormatVersion)
            throw Damaged{"Protokol je ve formátu verze " + version.dump() +
                          ", který tento program nezná."};
        loaded.Hash = Text(root, kHashKey);
        loaded.Record = RecordOf(root);
        // Record stays set even on a mismatch, so the caller can still show the content. Valid()
        // requires both the record and a matching hash.
        loaded.HashMatches = HashOf(root) == loaded.Hash;
        if (!loaded.HashMatches)
            loaded.Error = "Kontrolní součet SHA-256 nesouhlasí: protokol byl po uložení změněn.";
    } catch (const Damaged& damaged) {
        // Any failure drops the partly read record. Hash may still hold the value that was read
        // before the failure.
        loaded.Record.reset();
        loaded.Error = damaged.Message;
    } catch (const nlohmann::json::exception&) {
        loaded.Record.reset();
        loaded.Error = "Protokol je poškozen: položky nemají očekávaný tvar.";
    }
    return loaded;
}

LoadedRecord LoadRecordFile(const std::string& path) {
    LoadedRecord loaded;
    // Reads at most kMaxFileSize, which is 4 << 20 = 4194304 bytes. An open error is reported
    // before the size check.
    const BoundedFileRead file = ReadBoundedFile(path, kMaxFileSize);
    if (!file.Error.empty()) {
        loaded.Error = "Soubor " + PrintableText(path) + " nelze otevřít: " + file.Error + ".";
        return loaded;
    }
    if (file.TooLarge) {
        loaded.Error = "Soubor " + PrintableText(path) + " je příliš velký na protokol kalibrace.";
        return loaded;
    }
    return RecordFromJson(file.Text);
}

// A non-empty serial number wins. Otherwise the folder uses the model, or "modul" when it is
// empty, plus the decimal address: Model "", Address 5 gives "modul-adresa-5".
std::string ModuleRecordFolder(const std::string& root, const RecordedModule& module) {
    if (!module.SerialNumber.empty())
        return root + "/vyrobni-cislo-" + FileNamePart(module.SerialNumber);
    return root + "/" + FileNamePart(module.Model.empty() ? "modul" : module.Model) + "-adresa-" +
           std::to_string(module.Address);
}

std::string DefaultRecordRoot() {
    // A relative XDG_DATA_HOME is ignored, as the XDG base directory rules require absolute paths.
    // The fallback is HOME, then the current directory.
    const char* data = std::getenv("XDG_DATA_HOME");
    if (data != nullptr && data[0] == '/') return std::string(data) + "/zksetup/kalibrace";
    const char* home = std::getenv("HOME");
    return std::string(home != nullptr ? home : ".") + "/.local/share/zksetup/kalibrace";
}

bool SaveRecordFile(const std::string& path, const CalibrationRecord& record, bool replace,
                    std::string& error) {
    // Keep turns an existing file into a failure code instead of overwriting it. The nonzero code
    // is an errno value and is rendered by SaveError.
    const int failure = zkplatform::WriteFileAtomically(
        path, RecordToJson(record),
        replace ? zkplatform::ExistingName::Replace : zkplatform::ExistingName::Keep);
    if (failure == 0) return true;
    error = SaveError(path, failure);
    return false;
}

bool SaveRecordInFolder(const std::string& root, const CalibrationRecord& record, std::string& path,
                        std::string& error) {
    const std::string folder = ModuleRecordFolder(root, record.Module);
    // The folder is given with a placeholder leaf "x", so that the folder itself is among those
    // MakeFoldersOf creates.
    if (std::string why; !MakeFoldersOf(folder + "/x", why)) {
        error = "Složku " + PrintableText(folder) + " nelze vytvořit: " + why + ".";
        return false;
    }
    const std::string stem = folder + "/protokol-AIN" + std::to_string(record.Input) + "-rozsah-" +
                             std::to_string(record.RangeCode) + "-" + StampOf(record.FinishedUtc);
    // Serialized once, so every candidate name receives the same text and hash.
    const std::string text = RecordToJson(record);
    // The bare name is tried first, then "-2", "-3" and so on. EEXIST means the name is taken and
    // the loop moves on; any other errno stops the save.
    for (unsigned n = 1; n <= kMaxNameAttempts; ++n) {
        const std::string candidate = stem + (n == 1 ? "" : "-" + std::to_string(n)) + ".json";
        const int failure =
            zkplatform::WriteFileAtomically(candidate, text, zkplatform::ExistingName::Keep);
        if (failure == EEXIST) continue;
        if (failure != 0) {
            error = SaveError(candidate, failure);
            return false;
        }
        path = candidate;
        return true;
    }
    // When all 1000 names are taken, the error is reported as EEXIST against the bare name.
    error = SaveError(stem + ".json", EEXIST);
    return false;
}

// Replaces only a ".json" suffix longer than the path's own length of five: "a.json" becomes
// "a.pdf". A bare ".json" or "a.txt" gets the extension appended, as in "a.txt.pdf".
std::string SiblingPath(const std::string& path, const std::string& extension) {
    const std::string json = ".json";
    if (path.size() > json.size() &&
        path.compare(path.size() - json.size(), json.size(), json) == 0)
        return path.substr(0, path.size() - json.size()) + extension;
    return path + extension;
}

}  // namespace zk
