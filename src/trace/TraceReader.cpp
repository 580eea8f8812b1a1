/*
 * Parses JSON Lines written by AppendJsonLine back into trace records, checking every field's
 * presence, type and range. The first check that fails gives the line's reason. ReadTrace keeps
 * every good record and notes every bad line by number, never stopping at a bad line. The texts of
 * each accepted record are interned.
 */
#include "trace/TraceReader.h"

#include <nlohmann/json.hpp>

#include "comm/InterfaceNames.h"
#include "comm/InternText.h"
#include "trace/TraceFormat.h"

namespace zk {
namespace {

using nlohmann::json;

// Refuses a missing key, a negative or fractional number, a string, or anything above max, since
// is_number_unsigned is false for all but non-negative integers. For example, "address":256 gives
// "... v rozsahu 0-255".
bool Number(const json& object, const char* key, std::uint64_t max, std::uint64_t& value,
            std::string& reason) {
    const auto found = object.find(key);
    if (found == object.end() || !found->is_number_unsigned() ||
        found->get<std::uint64_t>() > max) {
        reason = std::string("\"") + key + "\" není číslo v rozsahu 0-" + std::to_string(max);
        return false;
    }
    value = found->get<std::uint64_t>();
    return true;
}

bool Text(const json& object, const char* key, std::string& value, std::string& reason) {
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string()) {
        reason = std::string("chybí text \"") + key + "\"";
        return false;
    }
    value = found->get<std::string>();
    return true;
}

// Both cases are accepted, although the writer uses only upper case.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Decodes a hex string into at most N bytes. An odd length ("0103F"), more than N bytes or a
// non-hex digit refuses the field. An empty string gives size 0, and bytes past the new size are
// left untouched.
template <std::size_t N>
bool Bytes(const json& object, const char* key, std::array<std::uint8_t, N>& bytes,
           std::uint8_t& size, std::string& reason) {
    std::string hex;
    if (!Text(object, key, hex, reason)) return false;
    if (hex.size() % 2 != 0 || hex.size() / 2 > N) {
        reason = std::string("\"") + key + "\" nejsou bajty v šestnáctkové soustavě";
        return false;
    }
    for (std::size_t i = 0; i < hex.size() / 2; ++i) {
        const int high = HexDigit(hex[2 * i]);
        const int low = HexDigit(hex[2 * i + 1]);
        if (high < 0 || low < 0) {
            reason = std::string("\"") + key + "\" nejsou bajty v šestnáctkové soustavě";
            return false;
        }
        bytes[i] = static_cast<std::uint8_t>(high * 16 + low);
    }
    size = static_cast<std::uint8_t>(hex.size() / 2);
    return true;
}

}  // namespace

bool ParseTraceLine(const std::string& line, TraceRecord& r, std::string& reason) {
    reason.clear();
    // Parsed without exceptions: invalid JSON comes back as a discarded value.
    const json object = json::parse(line, nullptr, false);
    if (object.is_discarded() || !object.is_object()) {
        reason = "není platný záznam JSON";
        return false;
    }
    std::string op;
    std::string interfaceName;
    std::string caller;
    std::string lineText;
    std::string text;
    std::uint64_t address = 0;
    std::uint64_t command = 0;
    std::uint64_t parameter = 0;
    std::uint64_t status = 0;
    // kAny places no upper bound on the 64-bit fields.
    constexpr std::uint64_t kAny = ~std::uint64_t{0};
    // Checked in the writer's key order, and evaluation stops at the first failure. By then some
    // fields of r (Sequence, Request and so on) may already be filled, so a record is used only
    // when this function returns true.
    if (!Number(object, "seq", kAny, r.Sequence, reason) || !Text(object, "op", op, reason) ||
        !Text(object, "caller", caller, reason) ||
        !Text(object, "interface", interfaceName, reason) ||
        !Text(object, "line", lineText, reason) ||
        !Number(object, "address", 255, address, reason) ||
        !Number(object, "command", 255, command, reason) ||
        !Number(object, "parameter", 255, parameter, reason) ||
        !Bytes(object, "request", r.Request, r.RequestSize, reason) ||
        !Bytes(object, "reply", r.Reply, r.ReplySize, reason) ||
        !Number(object, "status", 0xFFFFFFFF, status, reason) ||
        !Text(object, "text", text, reason) || !Number(object, "send_us", kAny, r.SendUs, reason) ||
        !Number(object, "receive_us", kAny, r.ReceiveUs, reason))
        return false;
    const auto operation = OperationOfName(op);
    if (!operation) {
        reason = "neznámá operace \"" + op + "\"";
        return false;
    }
    const auto kind = InterfaceKindOfName(interfaceName);
    // A name that is empty or starts with a digit is refused even when InterfaceKindOfName returns
    // a kind for it.
    if (!kind || interfaceName.empty() || (interfaceName[0] >= '0' && interfaceName[0] <= '9')) {
        reason = "neznámé rozhraní \"" + interfaceName + "\"";
        return false;
    }
    // A reply stamped before its request is refused.
    if (r.ReceiveUs < r.SendUs) {
        reason = "příjem před odesláním";
        return false;
    }
    // The numbers were bounded to 255 and 0xFFFFFFFF above, so these casts keep them whole.
    r.Operation = *operation;
    r.Kind = static_cast<std::uint8_t>(*kind);
    r.Address = static_cast<std::uint8_t>(address);
    r.Command = static_cast<std::uint8_t>(command);
    r.Parameter = static_cast<std::uint8_t>(parameter);
    r.Status = static_cast<std::uint32_t>(status);
    r.Caller = InternText(caller);
    r.Line = InternText(lineText);
    r.Text = InternText(text);
    return true;
}

// Line numbers count every line, blank ones included, so they match the file as opened in an
// editor.
TraceFileContents ReadTrace(std::istream& in) {
    TraceFileContents contents;
    std::string line;
    std::size_t number = 0;
    std::string reason;
    while (std::getline(in, line)) {
        ++number;
        // A trailing CR is removed, so files with CRLF line ends read the same.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Lines of only blanks and tabs are skipped without being counted as errors.
        if (line.find_first_not_of(" \t") == std::string::npos) continue;
        TraceRecord record;
        if (ParseTraceLine(line, record, reason))
            contents.Records.push_back(record);
        else
            contents.Errors.push_back({number, reason});
    }
    return contents;
}

}  // namespace zk
