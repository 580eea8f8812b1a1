/*
 * Searches a range of module addresses by asking each address for its identification in parts.
 * When the line speed is not given, it runs one pass per speed code. MakeScanPlan works out each
 * pass's reply time-out, what a silent address costs and the line's settling time. RunScan walks
 * passes and addresses through ScanLine and records a row for each address that answered. It then
 * asks once more at each row that answered without a valid identification. After each probe the
 * ScanObserver gets the rows, progress and an estimate of the time left, and it can stop the
 * search. Rows can also be turned into CSV text.
 */
#include "service/ModuleScan.h"

#include <algorithm>

#include "LibraryCodes.h"
#include "comm/ModuleLink.h"
#include "protocol/BaudCode.h"
#include "protocol/CommandSet.h"
#include "protocol/InterfaceTraits.h"
#include "protocol/ReplyWait.h"
#include "protocol/WireFormat.h"
#include "service/CsvText.h"

namespace zk {
namespace {

using std::chrono::microseconds;
using std::chrono::milliseconds;
using std::chrono::nanoseconds;

// The LAN converter passes the frame on to its own line: the module's
// allowance, its line at 9600 Bd and a reserve for the network.
constexpr std::uint32_t kLanScanTimeoutMs = 150;
// What the library and the tool spend around a silent address beyond its
// time-out: the wake-up after it, the next request's start (measured: 0.5-1.6
// ms; 4 ms with eight searches side by side on a busy two-core machine).
constexpr microseconds kProbeOverhead{5000};
// The stop bits the tool sets on a COM port (the fourth SetConfig value).
constexpr unsigned kStopBits = 2;

// Without a speed code the default speed is used. Any nonzero parity code counts as parity on.
nanoseconds CharacterTime(std::optional<std::uint8_t> baudCode, std::uint32_t parityCode) {
    return zkwire::CharacterTime(BaudOfCode(baudCode.value_or(kDefaultBaudCode)), parityCode != 0,
                                 kStopBits);
}

std::uint32_t WholeMilliseconds(nanoseconds time) {
    // Rounded up, so 2.1 ms gives 3 ms.
    return static_cast<std::uint32_t>(std::chrono::ceil<milliseconds>(time).count());
}

// A silent address on a COM port: the request, then the longer of the wait
// for a reply and the silence the next request keeps after this one; the
// libraries keep no silence of their own after a time-out with a quiet line.
// ZKCOM waits from the start of its request, ZKMCOM its time-out from the end.
microseconds SilentProbeTime(InterfaceKind kind, std::optional<std::uint8_t> baudCode,
                             std::uint32_t parityCode, std::uint32_t timeoutMs) {
    const nanoseconds character = CharacterTime(baudCode, parityCode);
    const nanoseconds silence = zkwire::FrameSilence(character);
    nanoseconds probe = milliseconds(timeoutMs);
    // Any interface other than the two COM kinds costs just its time-out.
    if (kind == ikCom) {
        const nanoseconds request = std::int64_t{zkwire::kSerialFrameSize} * character;
        probe = std::max(zkwire::SerialReplyWait(character), request + silence);
    } else if (kind == ikModbusCom) {
        const nanoseconds request = std::int64_t{zkwire::kModbusFrameSize} * character;
        probe = request + std::max<nanoseconds>(milliseconds(timeoutMs), silence);
    }
    // Adds the fixed 5 ms overhead to the probe time rounded up to whole microseconds.
    return std::chrono::ceil<microseconds>(probe) + kProbeOverhead;
}

// The silence before the first request on a line just opened or set.
microseconds LineSettlingTime(InterfaceKind kind, std::optional<std::uint8_t> baudCode,
                              std::uint32_t parityCode) {
    // Interfaces without a line speed need no settling.
    if (!HasLineSpeed(kind)) return microseconds::zero();
    return std::chrono::ceil<microseconds>(
        zkwire::FrameSilence(CharacterTime(baudCode, parityCode)));
}

// What one address said.
enum class ProbeKind { Silent, Module, Garbled, NoIdentity, LineFailure };

// Stopped marks that the observer asked to stop during this probe; the search ends after it is
// recorded.
struct Probe {
    ProbeKind Kind = ProbeKind::Silent;
    ModuleIdentity Identity;
    std::uint8_t Status = 0;
    std::string Note;
    bool Stopped = false;
};

bool GarbledCode(std::uint8_t status) {
    return status == zkdrv::kChecksumError || status == zkdrv::kShortReply ||
           status == zkdrv::kGarbledReply;
}

// An answer that is not the module's identification: another module's, or a refusal.
bool AnsweredCode(std::uint8_t status) {
    return status == zkdrv::kForeignReply || status == zkdrv::kExceptionReply;
}

Probe Ask(ModuleLink& link, ScanObserver& observer) {
    Probe probe;
    // Parts 0 and 1 build the type text; later parts build the version.
    for (std::uint8_t part = 0; part < kIdentifyPartCount; ++part) {
        const ModuleReply reply = link.Identify(part);
        // The observer is asked after every exchange, but a stop is acted on only between parts. A
        // failed exchange returns at once, still carrying the flag.
        probe.Stopped = !observer.KeepGoing();
        if (!reply.Ok()) {
            probe.Status = reply.Status;
            if (GarbledCode(reply.Status)) {
                probe.Kind = ProbeKind::Garbled;
                probe.Note = reply.Text + " – " + kGarbledNote;
            } else if (reply.Status == zkdrv::kReplyTimeout) {
                // A time-out on the first part means no module at the address. On a later part the
                // address had answered, so it counts as an incomplete identification.
                probe.Kind = part == 0 ? ProbeKind::Silent : ProbeKind::NoIdentity;
                probe.Note = "neúplná identifikace: " + reply.Text;
            } else if (AnsweredCode(reply.Status)) {
                probe.Kind = ProbeKind::NoIdentity;
                probe.Note = reply.Text;
            } else {
                // Any other status is taken as a line failure, which ends the whole search.
                probe.Kind = ProbeKind::LineFailure;
                probe.Note = reply.Text;
            }
            return probe;
        }
        AppendIdentifyPart(part < 2 ? probe.Identity.Type : probe.Identity.Version, reply.Data);
        // A stop before the last part returns a probe still marked Silent with a partial identity,
        // so Record keeps nothing of it.
        if (probe.Stopped && part + 1u < kIdentifyPartCount) return probe;
    }
    if (IsValidIdentity(probe.Identity)) {
        probe.Kind = ProbeKind::Module;
    } else {
        probe.Kind = ProbeKind::NoIdentity;
        probe.Note = "neplatná identifikace";
    }
    return probe;
}

ScanRow RowOf(std::uint8_t address, std::optional<std::uint8_t> baudCode, const Probe& probe) {
    ScanRow row;
    row.Address = address;
    row.BaudCode = baudCode;
    row.Identity = probe.Identity;
    row.Note = probe.Note;
    // Record never passes Silent or LineFailure probes here, so everything else becomes
    // NoIdentity.
    row.Kind = probe.Kind == ProbeKind::Module    ? ScanRowKind::Module
               : probe.Kind == ProbeKind::Garbled ? ScanRowKind::Garbled
                                                  : ScanRowKind::NoIdentity;
    return row;
}

// The search's course: which probes are left, and what they may take.
class ScanRun {
public:
    ScanRun(ScanLine& line, const ScanPlan& plan, ScanObserver& observer)
        : line_(line), plan_(plan), observer_(observer) {}

    ScanOutcome Run() {
        // One pass per speed code. Both loops end as soon as the search is stopped or the line has
        // failed.
        for (std::size_t p = 0; p < plan_.Passes.size() && Going(); ++p) {
            if (!Use(p)) break;
            for (unsigned a = plan_.FirstAddress; a <= plan_.LastAddress && Going(); ++a) {
                const auto address = static_cast<std::uint8_t>(a);
                // The number of addresses after this one, which TimeLeft uses.
                remainingInPass_ = plan_.LastAddress - a;
                const Probe probe = Ask(line_.LinkTo(address), observer_);
                Record(p, address, probe, std::nullopt);
                ++done_;
                Report(p);
            }
            remainingInPass_ = 0;
        }
        Retry();
        return std::move(outcome_);
    }

private:
    bool Going() const { return !outcome_.Stopped && outcome_.LineCode == 0; }

    bool Use(std::size_t pass) {
        // current_ starts empty, so the first pass always sets the line. A retry at the speed
        // already set skips UsePass.
        if (current_ == pass) return true;
        const std::uint32_t code = line_.UsePass(plan_.Passes[pass]);
        if (code != 0) {
            outcome_.LineCode = code;
            outcome_.LineText = line_.ErrorText(code);
            return false;
        }
        current_ = pass;
        return true;
    }

    // `retryOf`: the row this probe asks again for.
    void Record(std::size_t pass, std::uint8_t address, const Probe& probe,
                std::optional<std::size_t> retryOf) {
        if (probe.Stopped) outcome_.Stopped = true;
        if (probe.Kind == ProbeKind::LineFailure) {
            outcome_.LineCode = probe.Status;
            outcome_.LineText = probe.Note;
            return;
        }
        const bool answered = probe.Kind != ProbeKind::Silent;
        // A NoIdentity answer from a probe during which a stop was asked is not recorded as a row.
        const bool complete = probe.Kind != ProbeKind::NoIdentity || !probe.Stopped;
        // A retry can only improve its row: a module replaces it, a garbled reply changes its kind
        // and note, and anything else leaves it as it was.
        if (retryOf) {
            ScanRow& row = outcome_.Rows[*retryOf];
            if (probe.Kind == ProbeKind::Module) {
                row = RowOf(address, plan_.Passes[pass].BaudCode, probe);
                row.Note = "nalezen až při opakování";
            } else if (probe.Kind == ProbeKind::Garbled) {
                row.Kind = ScanRowKind::Garbled;
                row.Note = probe.Note;
            }
            observer_.RowsChanged(outcome_.Rows);
            return;
        }
        if (!answered || !complete) return;
        outcome_.Rows.push_back(RowOf(address, plan_.Passes[pass].BaudCode, probe));
        // Rows without a found module are queued for one retry at their pass's speed. Retried rows
        // are never queued again, because retries return above.
        if (!outcome_.Rows.back().Found()) retries_.push_back({outcome_.Rows.size() - 1, pass});
        observer_.RowsChanged(outcome_.Rows);
    }

    // Assumes every remaining address is silent. It counts the addresses left in this pass, whole
    // later passes with their settling, and each pending retry once. For example, 10 addresses
    // left at 25 ms plus one retry at 25 ms gives 275 ms.
    std::chrono::milliseconds TimeLeft(std::size_t pass) const {
        microseconds left{0};
        if (pass < plan_.Passes.size()) {
            // Retry reports with a pass past the last one, so only the pending retries are
            // counted.
            left += remainingInPass_ * plan_.Passes[pass].SilentProbe;
            for (std::size_t p = pass + 1; p < plan_.Passes.size(); ++p)
                left += plan_.Passes[p].LineSettling +
                        plan_.AddressCount() * plan_.Passes[p].SilentProbe;
        }
        for (std::size_t r = retried_; r < retries_.size(); ++r)
            left += plan_.Passes[retries_[r].Pass].SilentProbe;
        return std::chrono::ceil<milliseconds>(left);
    }

    void Report(std::size_t pass) {
        // The total includes the retries queued so far, so it can grow during the search.
        observer_.Progress(done_, plan_.ProbeCount() + retries_.size(), TimeLeft(pass));
    }

    void Retry() {
        // retried_ is a member so that TimeLeft can skip the retries already done.
        for (retried_ = 0; retried_ < retries_.size() && Going();) {
            const Pending pending = retries_[retried_];
            if (!Use(pending.Pass)) break;
            const std::uint8_t address = outcome_.Rows[pending.Row].Address;
            const Probe probe = Ask(line_.LinkTo(address), observer_);
            ++retried_;
            ++done_;
            Record(pending.Pass, address, probe, pending.Row);
            Report(plan_.Passes.size());
        }
    }

    struct Pending {
        std::size_t Row;
        std::size_t Pass;
    };

    ScanLine& line_;
    const ScanPlan& plan_;
    ScanObserver& observer_;
    ScanOutcome outcome_;
    std::vector<Pending> retries_;
    std::size_t retried_ = 0;
    std::size_t done_ = 0;
    std::size_t remainingInPass_ = 0;
    std::optional<std::size_t> current_;
};

}  // namespace

std::uint32_t ScanReplyTimeoutMs(InterfaceKind kind, std::optional<std::uint8_t> baudCode,
                                 std::uint32_t parityCode) {
    // Serial lines use the reply wait for their character time, rounded up to whole milliseconds.
    // The LAN converter uses a fixed 150 ms, and other kinds use the card's wait.
    if (HasLineSpeed(kind))
        return WholeMilliseconds(zkwire::SerialReplyWait(CharacterTime(baudCode, parityCode)));
    if (kind == ikLanConverter) return kLanScanTimeoutMs;
    return static_cast<std::uint32_t>(zkwire::kCardReplyWait.count());
}

ScanPlan MakeScanPlan(InterfaceKind kind, std::uint32_t parityCode, std::uint8_t firstAddress,
                      std::uint8_t lastAddress, std::optional<std::uint8_t> baudCode,
                      std::optional<std::uint32_t> timeoutMs) {
    ScanPlan plan;
    plan.FirstAddress = firstAddress;
    plan.LastAddress = lastAddress;
    std::vector<std::optional<std::uint8_t>> speeds;
    // No line speed gives one pass without a code. A given code gives one pass. Otherwise there is
    // one pass for each of the kBaudCodeCount codes.
    if (!HasLineSpeed(kind)) {
        speeds.push_back(std::nullopt);
    } else if (baudCode) {
        speeds.push_back(baudCode);
    } else {
        for (unsigned code = 0; code < kBaudCodeCount; ++code)
            speeds.push_back(static_cast<std::uint8_t>(code));
    }
    // The caller's time-out is used only for Modbus COM and the LAN converter; every other kind
    // gets the computed one.
    const bool settable = kind == ikModbusCom || kind == ikLanConverter;
    for (const auto& speed : speeds) {
        ScanPass pass;
        pass.BaudCode = speed;
        pass.ReplyTimeoutMs =
            settable && timeoutMs ? *timeoutMs : ScanReplyTimeoutMs(kind, speed, parityCode);
        pass.SilentProbe = SilentProbeTime(kind, speed, parityCode, pass.ReplyTimeoutMs);
        pass.LineSettling = LineSettlingTime(kind, speed, parityCode);
        plan.Passes.push_back(pass);
    }
    return plan;
}

std::chrono::milliseconds ScanDuration(const ScanPlan& plan) {
    microseconds total{0};
    // No addresses gives zero, even though passes have settling times.
    if (plan.AddressCount() == 0) return milliseconds::zero();
    for (const ScanPass& pass : plan.Passes)
        total += pass.LineSettling + plan.AddressCount() * pass.SilentProbe;
    return std::chrono::ceil<milliseconds>(total);
}

std::string DurationText(std::chrono::milliseconds duration) {
    // Rounds up to whole seconds. 61 001 ms gives 62 s, shown as "1 min 02 s". 3 725 000 ms gives
    // "1 h 02 min", dropping the seconds.
    const long long seconds = (duration.count() + 999) / 1000;
    const auto two = [](long long n) { return (n < 10 ? "0" : "") + std::to_string(n); };
    if (seconds >= 3600)
        return std::to_string(seconds / 3600) + " h " + two(seconds % 3600 / 60) + " min";
    if (seconds >= 60) return std::to_string(seconds / 60) + " min " + two(seconds % 60) + " s";
    return std::to_string(seconds) + " s";
}

std::vector<std::string> ScanColumnTitles() {
    return {"Adresa", "Rychlost", "Model", "Verze", "Poznámka"};
}

std::vector<std::string> ScanRowTexts(const ScanRow& row) {
    // The speed column stays empty for a pass without a speed code.
    const std::string speed =
        row.BaudCode ? std::to_string(BaudOfCode(*row.BaudCode)) + " Bd" : std::string();
    // Model and version only of a whole, valid identification.
    return {std::to_string(row.Address), speed,
            row.Found() ? ModelText(row.Identity) : std::string(),
            row.Found() ? VersionText(row.Identity) : std::string(), row.Note};
}

std::string ScanRowsCsv(const std::vector<ScanRow>& rows) {
    // The title line comes first, then one line per row in order.
    std::string csv = CsvLine(ScanColumnTitles());
    for (const ScanRow& row : rows) csv += CsvLine(ScanRowTexts(row));
    return csv;
}

ScanOutcome RunScan(ScanLine& line, const ScanPlan& plan, ScanObserver& observer) {
    return ScanRun(line, plan, observer).Run();
}

std::size_t ScanOutcome::FoundCount() const {
    // Counts the rows whose Found() holds, leaving out garbled and unidentified ones.
    return static_cast<std::size_t>(
        std::count_if(Rows.begin(), Rows.end(), [](const ScanRow& r) { return r.Found(); }));
}

}  // namespace zk
