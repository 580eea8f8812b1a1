/*
 * Every operation on the process-wide driver library passes through here under the connection's
 * turn, so calls from different threads run one at a time in arrival order. Opening and closing
 * bump a generation counter, which lets holders of a copied handle notice a reload. When tracing
 * is on, DriverCall stamps the send time and the operation adds frame bytes. EndDriverCall then
 * adds the status, its cached text, the caller and the current line description, and pushes the
 * record.
 */
#include "comm/DriverLayer.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <string>

#include "comm/ExchangeArbiter.h"
#include "comm/InterfaceNames.h"
#include "comm/InternText.h"
#include "comm/ProcessTrace.h"
#include "platform/ExecutableFolder.h"
#include "protocol/InterfaceTraits.h"

namespace zk {
namespace {

std::string& SearchFolder() {
    static std::string folder;
    return folder;
}

// The interface and its parameters in short, as the last open and set-up
// gave them.
std::atomic<const char*> lineText{""};

// Code texts by interface and code, filled as codes first appear: a record's
// text costs a lookup, not a call into the library.
constexpr std::uint32_t kCachedCodes = 128;
// Slots start null, meaning the text is not yet learnt; each slot holds a pointer from InternText
// and is read and written without a lock.
std::array<std::array<std::atomic<const char*>, kCachedCodes>, kInterfaceKindCount> codeTexts{};

// Its callers run inside a Driver* operation and so already hold the turn. Codes from 128 up are
// asked of the library on every call; code 5 for a given kind calls the library once and is read
// from the slot afterwards.
const char* CodeTextOf(InterfaceKind kind, std::uint32_t code) {
    if (!IsInterfaceKind(kind)) return "";
    if (code >= kCachedCodes) return InternText(ProcessDriverLibrary().ErrorString(kind, code));
    std::atomic<const char*>& slot = codeTexts[kind][code];
    if (const char* known = slot.load(std::memory_order_acquire)) return known;
    const char* text = InternText(ProcessDriverLibrary().ErrorString(kind, code));
    // A library's own texts are known only while it is loaded.
    if (*text != '\0') slot.store(text, std::memory_order_release);
    return text;
}

std::string OpenedLine(InterfaceKind kind, const DriverParamBlock& block, std::string_view ip) {
    std::string line(InterfaceName(kind));
    switch (kind) {
        case ikCom:
        case ikModbusCom:
            line += " COM" + std::to_string(block[0]);
            break;
        case ikIsaCard: {
            static constexpr char kHex[] = "0123456789ABCDEF";
            line += " 0x";
            // This always prints four hex digits from the low 16 bits, so a base of 0x300 prints
            // as 0x0300.
            for (int shift = 12; shift >= 0; shift -= 4) line += kHex[(block[0] >> shift) & 0xF];
            break;
        }
        case ikLanConverter:
            line += " " + std::string(ip) + ":" + std::to_string(block[1]);
            break;
        case ikPciEuartCard:
            line += " #" + std::to_string(block[3]);
            break;
        default:
            break;
    }
    return line;
}

// A driver-layer call as the trace sees it, begun before the library is
// called.
struct DriverCall {
    // TraceOn is sampled once, so a call that begins untraced stays untraced and reads no clock.
    DriverCall(TraceOperation operation, InterfaceKind kind) : Traced(TraceOn()) {
        if (!Traced) return;
        Record.Operation = operation;
        Record.Kind = static_cast<std::uint8_t>(kind);
        Record.SendUs = TraceNowUs();
    }

    bool Traced;
    TraceRecord Record;
};

// Every driver-layer call that reaches a library ends here, the one place
// that hands its record to the trace. Returns `code`.
std::uint32_t EndDriverCall(DriverCall& call, std::uint32_t code, std::uint32_t status) {
    if (!call.Traced) return code;
    TraceRecord& r = call.Record;
    r.ReceiveUs = TraceNowUs();
    r.Status = status;
    r.Text = CodeTextOf(static_cast<InterfaceKind>(r.Kind), status);
    r.Caller = CurrentTraceCaller();
    r.Line = lineText.load(std::memory_order_relaxed);
    // Tracing is checked again because it may have been switched off while the library call ran; a
    // missing ring drops the record.
    if (TraceRing* ring = ProcessTraceRing(); ring != nullptr && TraceOn()) ring->Push(r);
    return code;
}

std::atomic<std::uint64_t>& Generation() {
    // It starts at 1 and only grows: DriverOpen bumps it before loading and DriverClose after
    // unloading.
    static std::atomic<std::uint64_t> generation{1};
    return generation;
}

}  // namespace

std::string_view DriverFileName(InterfaceKind kind) {
    return IsInterfaceKind(kind) ? TraitsOf(kind).LibraryFile : std::string_view{};
}

void SetDriverSearchFolder(std::string folder) { SearchFolder() = std::move(folder); }

std::string DriverSearchFolder() {
    return SearchFolder().empty() ? zkplatform::ExecutableFolder() : SearchFolder();
}

DriverLibrary& ProcessDriverLibrary() {
    // Never destroyed: a library still loaded at exit stays mapped.
    static DriverLibrary* library = new DriverLibrary;
    return *library;
}

bool DriverLoaded() {
    // Taking the turn keeps this from seeing a library that another thread is loading or
    // unloading.
    const ExchangeArbiter::Turn turn(ConnectionArbiter());
    return ProcessDriverLibrary().Loaded();
}

std::uint64_t DriverGeneration() { return Generation().load(); }

std::uint32_t DriverOpen(InterfaceKind kind, std::uint32_t& handle, const DriverParamBlock& block,
                         std::string_view ipAddress) {
    const ExchangeArbiter::Turn turn(ConnectionArbiter());
    ++Generation();
    DriverCall call(TraceOperation::Open, kind);
    // It is stored before the library call, so the trace record of a failing open still names the
    // line it tried.
    lineText.store(InternText(OpenedLine(kind, block, ipAddress)));
    const std::uint32_t code = ProcessDriverLibrary().Open(kind, handle, block, ipAddress);
    return EndDriverCall(call, code, code);
}

std::uint32_t DriverConfigure(InterfaceKind kind, std::uint32_t handle, std::uint32_t baud,
                              std::uint32_t parityCode, std::uint32_t two,
                              std::uint32_t replyTimeoutMs) {
    const ExchangeArbiter::Turn turn(ConnectionArbiter());
    DriverCall call(TraceOperation::Configure, kind);
    std::string line = lineText.load();
    // Drops the suffix that an earlier Configure appended, so a reconfigured line is replaced
    // rather than extended. With no suffix, find returns npos and the whole text is kept.
    line = line.substr(0, line.find(" /"));
    line += " / " + std::to_string(baud) + " p" + std::to_string(parityCode) + " " +
            std::to_string(replyTimeoutMs) + " ms";
    lineText.store(InternText(line));
    const std::uint32_t code =
        ProcessDriverLibrary().Configure(kind, handle, baud, parityCode, two, replyTimeoutMs);
    return EndDriverCall(call, code, code);
}

std::uint32_t DriverTransfer(InterfaceKind kind, std::uint32_t handle, const SlotBuffer& request,
                             SlotBuffer& reply, std::uint32_t& d1, std::uint32_t& status) {
    const ExchangeArbiter::Turn turn(ConnectionArbiter());
    DriverCall call(TraceOperation::Exchange, kind);
    const std::uint32_t code =
        ProcessDriverLibrary().Transfer(kind, handle, request, reply, d1, status);
    if (call.Traced) {
        TraceRecord& r = call.Record;
        // A Modbus request carries four leading slots, so its traced request is 12 slots with the
        // address at slot 4; otherwise it is 8 slots with the address at slot 0.
        const std::size_t frame = IsModbusInterface(kind) ? 4 : 0;
        r.RequestSize = static_cast<std::uint8_t>(frame + 8);
        for (std::size_t i = 0; i < r.RequestSize; ++i)
            r.Request[i] = static_cast<std::uint8_t>(request[i]);
        r.Address = r.Request[frame];
        r.Command = r.Request[frame + 1];
        r.Parameter = r.Request[frame + 2];
        // The reply is recorded only when both the call and the module status report success: d1
        // first, then the first four reply slots.
        if (code == 0 && status == 0) {
            r.ReplySize = 5;
            r.Reply = {static_cast<std::uint8_t>(d1), static_cast<std::uint8_t>(reply[0]),
                       static_cast<std::uint8_t>(reply[1]), static_cast<std::uint8_t>(reply[2]),
                       static_cast<std::uint8_t>(reply[3])};
        }
    }
    // The trace shows the library's code when it failed and the module status otherwise, so code 0
    // with status 7 is traced as 7, while the caller still gets 0.
    return EndDriverCall(call, code, code != 0 ? code : status);
}

std::uint32_t DriverClose(InterfaceKind kind, std::uint32_t& handle) {
    const ExchangeArbiter::Turn turn(ConnectionArbiter());
    DriverCall call(TraceOperation::Close, kind);
    if (call.Traced) CodeTextOf(kind, 0);  // learnt while the library is still loaded
    const std::uint32_t code = ProcessDriverLibrary().Close(kind, handle);
    // It is bumped after the unload, so a handle copied before the close fails the generation
    // check.
    ++Generation();
    return EndDriverCall(call, code, code);
}

std::uint32_t DriverErrorText(InterfaceKind kind, std::uint32_t code, CodeText& text) {
    const ExchangeArbiter::Turn turn(ConnectionArbiter());
    return ProcessDriverLibrary().ErrorText(kind, code, text);
}

std::string DriverErrorString(InterfaceKind kind, std::uint32_t code) {
    const ExchangeArbiter::Turn turn(ConnectionArbiter());
    return ProcessDriverLibrary().ErrorString(kind, code);
}

}  // namespace zk
