#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "comm/ModuleIdentity.h"
#include "protocol/InterfaceKind.h"

namespace zk {

class ModuleLink;

// The search for modules on a bus: every address of a range is asked for its
// identification, at one speed or at every speed of the BaudCode table. The
// search only reads; it never writes to a module.

// One pass over the address range: the speed (none on the interfaces that
// have no speed of their own), the reply time-out the library gets for it,
// how long a silent address takes at most, and the silence a COM port keeps
// once before the pass's first request.
struct ScanPass {
    std::optional<std::uint8_t> BaudCode;
    std::uint32_t ReplyTimeoutMs = 0;
    std::chrono::microseconds SilentProbe{0};
    std::chrono::microseconds LineSettling{0};
};

struct ScanPlan {
    std::uint8_t FirstAddress = 0;
    std::uint8_t LastAddress = 255;
    std::vector<ScanPass> Passes;

    std::size_t AddressCount() const {
        return LastAddress >= FirstAddress ? LastAddress - FirstAddress + 1u : 0u;
    }
    std::size_t ProbeCount() const { return AddressCount() * Passes.size(); }
};

// The shortest reply time-out in which a module's answer can arrive, as the
// interface's library is given it: on a COM port 100 ms for the module and 30
// character times (ZKCOM reckons so itself and takes no setting; ZKMCOM gets
// it in SetConfig); the LAN converter 150 ms; the cards wait their fixed
// 1000 ms. `parityCode` is the code DriverConfigure gets (0 none).
std::uint32_t ScanReplyTimeoutMs(InterfaceKind kind, std::optional<std::uint8_t> baudCode,
                                 std::uint32_t parityCode);

// The passes of a search: `baudCode` alone, or every speed of the table when
// it is empty; interfaces without a speed get one pass without one.
// `timeoutMs` replaces the reply time-out where the library takes one
// (Modbus, LAN converter).
ScanPlan MakeScanPlan(InterfaceKind kind, std::uint32_t parityCode, std::uint8_t firstAddress,
                      std::uint8_t lastAddress, std::optional<std::uint8_t> baudCode,
                      std::optional<std::uint32_t> timeoutMs = {});

// How long the search takes at most (every address silent): per address the
// request's characters and the reply time-out, or the silence the next
// request keeps where that is longer; the silence before each pass; and 5 ms
// an address for the library and the tool.
std::chrono::milliseconds ScanDuration(const ScanPlan& plan);

// "2 min 05 s", "45 s", "1 h 03 min".
std::string DurationText(std::chrono::milliseconds duration);

// The bus as the search sees it: the line set for a pass, and a link to an
// address.
class ScanLine {
public:
    virtual ~ScanLine() = default;
    // Sets the line for the pass; 0 or the library's code (text: ErrorText).
    virtual std::uint32_t UsePass(const ScanPass& pass) = 0;
    virtual ModuleLink& LinkTo(std::uint8_t address) = 0;
    virtual std::string ErrorText(std::uint32_t code) = 0;
};

enum class ScanRowKind {
    Module,      // a whole, valid identification
    Garbled,     // checksum errors or garbled replies
    NoIdentity,  // an answer, but no valid identification
};

struct ScanRow {
    std::uint8_t Address = 0;
    std::optional<std::uint8_t> BaudCode;
    ScanRowKind Kind = ScanRowKind::Module;
    ModuleIdentity Identity;
    std::string Note;  // empty for a module found at the first asking

    bool Found() const { return Kind == ScanRowKind::Module; }
};

inline constexpr const char* kGarbledNote = "dvě zařízení na stejné adrese nebo jiná rychlost?";

// The table's columns, as shown and exported: address, speed ("9600 Bd", or
// empty), model and version (of a module found), note.
std::vector<std::string> ScanRowTexts(const ScanRow& row);
std::vector<std::string> ScanColumnTitles();

// The rows as CSV (comma-separated, RFC 4180 quoting, UTF-8), titles first.
std::string ScanRowsCsv(const std::vector<ScanRow>& rows);

// What the search reports while it runs.
class ScanObserver {
public:
    virtual ~ScanObserver() = default;
    // A row was added or changed; `rows` is the whole table.
    virtual void RowsChanged(const std::vector<ScanRow>& /*rows*/) {}
    // Addresses done of all, and the longest the rest can take.
    virtual void Progress(std::size_t /*done*/, std::size_t /*total*/,
                          std::chrono::milliseconds /*left*/) {}
    // After every exchange: false stops the search there.
    virtual bool KeepGoing() { return true; }
};

struct ScanOutcome {
    std::vector<ScanRow> Rows;
    bool Stopped = false;
    // A failure of the line itself (not of one address) that ended the search.
    std::uint32_t LineCode = 0;
    std::string LineText;

    std::size_t FoundCount() const;
};

// Runs the plan: pass by pass, address by address. An address that answered
// but gave no valid identification is asked again once at the end, at its
// speed.
ScanOutcome RunScan(ScanLine& line, const ScanPlan& plan, ScanObserver& observer);

}  // namespace zk
