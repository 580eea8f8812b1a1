/*
 * Turns trace records into JSON Lines and CSV text and maps operation names both ways.
 * AppendJsonLine writes the keys that TraceReader expects, and AppendCsvLine writes the columns in
 * CsvHeader's order. Numbers are written with to_chars, so the output does not depend on the
 * locale.
 */
#include "trace/TraceFormat.h"

#include <array>
#include <charconv>

#include "comm/InterfaceNames.h"

namespace zk {
namespace {

// The index of each name is the TraceOperation value it stands for; OperationName and
// OperationOfName both rely on this.
constexpr std::array<std::string_view, 4> kOperationNames{"open", "configure", "exchange", "close"};
constexpr char kHexDigits[] = "0123456789ABCDEF";

void AppendNumber(std::uint64_t value, std::string& out) {
    // 24 chars hold the 20 digits of the largest uint64_t.
    char buffer[24];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    out.append(buffer, end);
}

// Hex pairs with no separator: {0x01, 0xAB} gives "01AB".
void AppendHex(const std::uint8_t* bytes, std::size_t count, std::string& out) {
    for (std::size_t i = 0; i < count; ++i) {
        out.push_back(kHexDigits[bytes[i] >> 4]);
        out.push_back(kHexDigits[bytes[i] & 0xF]);
    }
}

void AppendJsonString(std::string_view text, std::string& out) {
    out.push_back('"');
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out.push_back('\\');
            out.push_back(c);
        } else if (u < 0x20) {
            out.append("\\u00");
            out.push_back(kHexDigits[u >> 4]);
            out.push_back(kHexDigits[u & 0xF]);
        } else {
            out.push_back(c);
        }
    }
    out.push_back('"');
}

// Inner quotes are doubled (a"b becomes "a""b"), and CR and LF become blanks, so a record never
// spans two lines.
void AppendCsvText(std::string_view text, std::string& out) {
    out.push_back('"');
    for (const char c : text) {
        if (c == '"') out.push_back('"');
        out.push_back(c == '\n' || c == '\r' ? ' ' : c);
    }
    out.push_back('"');
}

}  // namespace

std::string_view OperationName(TraceOperation operation) {
    // The modulo keeps the index inside the array: a value of 5 gives index 1, "configure".
    return kOperationNames[static_cast<std::size_t>(operation) % kOperationNames.size()];
}

// The exact, case-sensitive inverse of OperationName; any other text gives nullopt.
std::optional<TraceOperation> OperationOfName(std::string_view name) {
    for (std::size_t i = 0; i < kOperationNames.size(); ++i)
        if (kOperationNames[i] == name) return static_cast<TraceOperation>(i);
    return std::nullopt;
}

// Three bytes give "01 03 00".
std::string HexBytes(const std::uint8_t* bytes, std::size_t count) {
    std::string out;
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0) out.push_back(' ');
        AppendHex(bytes + i, 1, out);
    }
    return out;
}

// rtt_us is not stored in the record; it is computed by RoundTripUs as the record is written.
void AppendJsonLine(const TraceRecord& r, std::string& out) {
    out.append("{\"seq\":");
    AppendNumber(r.Sequence, out);
    out.append(",\"op\":\"");
    out.append(OperationName(r.Operation));
    out.append("\",\"caller\":");
    AppendJsonString(r.Caller, out);
    out.append(",\"interface\":\"");
    out.append(InterfaceName(static_cast<InterfaceKind>(r.Kind)));
    out.append("\",\"line\":");
    AppendJsonString(r.Line, out);
    out.append(",\"address\":");
    AppendNumber(r.Address, out);
    out.append(",\"command\":");
    AppendNumber(r.Command, out);
    out.append(",\"parameter\":");
    AppendNumber(r.Parameter, out);
    out.append(",\"request\":\"");
    AppendHex(r.Request.data(), r.RequestSize, out);
    out.append("\",\"reply\":\"");
    AppendHex(r.Reply.data(), r.ReplySize, out);
    out.append("\",\"status\":");
    AppendNumber(r.Status, out);
    out.append(",\"text\":");
    AppendJsonString(r.Text, out);
    out.append(",\"send_us\":");
    AppendNumber(r.SendUs, out);
    out.append(",\"receive_us\":");
    AppendNumber(r.ReceiveUs, out);
    out.append(",\"rtt_us\":");
    AppendNumber(r.RoundTripUs(), out);
    out.append("}\n");
}

std::string_view CsvHeader() {
    return "seq,op,caller,interface,line,address,command,parameter,request,reply,status,text,"
           "send_us,receive_us,rtt_us\n";
}

void AppendCsvLine(const TraceRecord& r, std::string& out) {
    AppendNumber(r.Sequence, out);
    out.push_back(',');
    out.append(OperationName(r.Operation));
    out.push_back(',');
    AppendCsvText(r.Caller, out);
    out.push_back(',');
    out.append(InterfaceName(static_cast<InterfaceKind>(r.Kind)));
    out.push_back(',');
    AppendCsvText(r.Line, out);
    // The three fields are widened to one type, which a braced list needs to deduce its element
    // type.
    for (const std::uint64_t n :
         {std::uint64_t{r.Address}, std::uint64_t{r.Command}, std::uint64_t{r.Parameter}}) {
        out.push_back(',');
        AppendNumber(n, out);
    }
    out.push_back(',');
    AppendHex(r.Request.data(), r.RequestSize, out);
    out.push_back(',');
    AppendHex(r.Reply.data(), r.ReplySize, out);
    out.push_back(',');
    AppendNumber(r.Status, out);
    out.push_back(',');
    AppendCsvText(r.Text, out);
    // The last three columns are send, receive and round-trip time, matching the end of CsvHeader.
    for (const std::uint64_t n : {r.SendUs, r.ReceiveUs, r.RoundTripUs()}) {
        out.push_back(',');
        AppendNumber(n, out);
    }
    out.push_back('\n');
}

}  // namespace zk
