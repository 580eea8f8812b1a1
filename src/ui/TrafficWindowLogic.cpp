/*
 * Shows the process trace ring, or a loaded trace file, as a filtered table. rows_ holds keys:
 * ring sequence numbers when live, file indexes when showingFile_. Record turns a table row back
 * into a TraceRecord for CellText, CopyText and Export. Each unpaused timer tick, Ingest reads the
 * ring from next_ up to its claimed end and passes records to Take, which feeds the statistics and
 * caller list and adds the key when Passes accepts the record. Filter changes rebuild rows_, and
 * reset_ (read once through TakeReset) tells the view that row indexes changed.
 */
#include "ui/TrafficWindowLogic.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <utility>

#include "comm/InterfaceNames.h"
#include "comm/ProcessTrace.h"
#include "core/NumberText.h"
#include "core/PrintableText.h"
#include "platform/HomeFolder.h"
#include "protocol/CommandSet.h"
#include "trace/TraceFormat.h"
#include "trace/TraceReader.h"

namespace zk {
namespace {

constexpr std::uint64_t kMinuteUs = 60'000'000;
constexpr std::size_t kHistogramBins = 24;
constexpr unsigned kTicksPerStatistics = 4;  // once a second

std::string CommandText(std::uint8_t command) {
    const std::string_view name = CommandName(command);
    return name.empty() ? std::to_string(command) : std::string(name);
}

std::string Hex(const std::uint8_t* bytes, std::size_t count) { return HexBytes(bytes, count); }

// Local time, used to make default export file names unique.
std::string Stamp() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
    return text;
}

}  // namespace

TrafficWindowLogic::TrafficWindowLogic(WindowHost& host, TData& data, const TraceRing* ring)
    : WindowLogic(host, data), ring_(ring != nullptr ? ring : ProcessTraceRing()) {
    // Item 0 matches every command; item p stands for kCommandCodes[p - 1], as Passes reads
    // CommandIndex.
    state_.CommandItems.push_back("vše");
    for (const std::uint8_t code : kCommandCodes) state_.CommandItems.push_back(CommandText(code));
}

// Export suggestions put a time-stamped base name in the home folder, or in the current directory
// when none is known. Open starts in the folder itself.
TrafficWindowLogic::FileQuestionText TrafficWindowLogic::QuestionText(FileQuestion question) const {
    const std::string folder = zkplatform::HomeFolder();
    const std::string base =
        (folder.empty() ? std::string() : folder + "/") + "komunikace-" + Stamp();
    switch (question) {
        case FileQuestion::ExportJson:
            return {"Export záznamu komunikace (JSON Lines)", base + ".jsonl",
                    "JSON Lines (*.jsonl);;Všechny soubory (*)"};
        case FileQuestion::ExportCsv:
            return {"Export záznamu komunikace (CSV)", base + ".csv",
                    "CSV (*.csv);;Všechny soubory (*)"};
        case FileQuestion::Open:
            break;
    }
    return {"Otevřít záznam komunikace", folder, "JSON Lines (*.jsonl);;Všechny soubory (*)"};
}

// A live row can fail when the ring has overwritten its record since; a file row in range always
// succeeds.
bool TrafficWindowLogic::Record(std::size_t row, TraceRecord& record) const {
    if (row >= rows_.size()) return false;
    if (showingFile_) {
        record = file_[rows_[row]];
        return true;
    }
    return ring_ != nullptr && ring_->Read(rows_[row], record) == TraceRing::ReadResult::Ok;
}

std::string TrafficWindowLogic::CellText(std::size_t row, std::size_t column) const {
    TraceRecord r;
    // A row whose record is gone shows a marker in the first column and blanks elsewhere.
    if (!Record(row, r)) return column == 0 ? "přepsáno" : std::string();
    const bool exchange = r.Operation == TraceOperation::Exchange;
    switch (column) {
        case 0: {
            char text[32];
            // Times are relative to firstUs_, and the min keeps an earlier record at 0 instead of
            // wrapping. For example, SendUs 1,500,000 with firstUs_ 1,000,000 gives "500.000".
            const double ms = static_cast<double>(r.SendUs - std::min(r.SendUs, firstUs_)) / 1000.0;
            std::snprintf(text, sizeof text, "%.3f", ms);
            return text;
        }
        case 1:
            return PrintableText(r.Caller);
        case 2:
            return std::string(OperationName(r.Operation)) + " " +
                   std::string(InterfaceName(static_cast<InterfaceKind>(r.Kind)));
        case 3:
            // Non-exchange operations show their Line text in the address column and leave command
            // and parameter blank.
            return exchange ? std::to_string(r.Address) : PrintableText(r.Line);
        case 4:
            return exchange ? CommandText(r.Command) : std::string();
        case 5:
            return exchange ? std::to_string(r.Parameter) : std::string();
        case 6:
            return Hex(r.Request.data(), r.RequestSize);
        case 7:
            return Hex(r.Reply.data(), r.ReplySize);
        case 8:
            return std::to_string(r.Status);
        case 9:
            return PrintableText(r.Text);
        case 10:
            return std::to_string(r.RoundTripUs());
        default:
            return {};
    }
}

// Reads and clears the flag in one step, so each reset reaches the view once.
bool TrafficWindowLogic::TakeReset() { return std::exchange(reset_, false); }

bool TrafficWindowLogic::Passes(const TraceRecord& r) const {
    // The address filter applies only when it parses to 0-255; any other text filters nothing. A
    // valid address also drops every non-exchange record.
    if (!state_.AddressFilter.empty()) {
        const auto address = ParseInteger(state_.AddressFilter);
        if (address && *address >= 0 && *address <= 255 &&
            (r.Operation != TraceOperation::Exchange || r.Address != *address))
            return false;
    }
    // A chosen command likewise drops every non-exchange record.
    if (state_.CommandIndex > 0 &&
        (r.Operation != TraceOperation::Exchange ||
         r.Command != kCommandCodes[static_cast<std::size_t>(state_.CommandIndex - 1)]))
        return false;
    // StatusIndex 1 keeps only successes, 2 only failures, and any other value keeps all.
    if (state_.StatusIndex == 1 && r.Failed()) return false;
    if (state_.StatusIndex == 2 && !r.Failed()) return false;
    // The caller is compared by printable text with the chosen item; an index outside CallerItems
    // filters nothing.
    if (state_.CallerIndex > 0 &&
        static_cast<std::size_t>(state_.CallerIndex) < state_.CallerItems.size() &&
        PrintableText(r.Caller) != state_.CallerItems[static_cast<std::size_t>(state_.CallerIndex)])
        return false;
    return true;
}

void TrafficWindowLogic::Take(const TraceRecord& r, std::uint64_t key) {
    // Zero means nothing has been taken yet, so the first record taken becomes time zero for
    // column 0.
    if (firstUs_ == 0) firstUs_ = r.SendUs;
    // Statistics and the caller list see every record, filtered or not, so changing a filter never
    // shrinks them.
    statistics_.Add(r);
    const std::string caller = PrintableText(r.Caller);
    if (std::find(state_.CallerItems.begin(), state_.CallerItems.end(), caller) ==
        state_.CallerItems.end())
        state_.CallerItems.push_back(caller);
    if (Passes(r)) rows_.push_back(key);
}

void TrafficWindowLogic::Ingest() {
    if (showingFile_ || ring_ == nullptr) return;
    // The ring has moved past next_, so the records in between were overwritten unread. For
    // example, Oldest 150 with next_ 100 adds 50 to lost_.
    if (next_ < ring_->Oldest()) {
        lost_ += ring_->Oldest() - next_;
        next_ = ring_->Oldest();
    }
    TraceRecord r;
    const std::uint64_t end = ring_->Claimed();
    for (; next_ < end; ++next_) {
        const TraceRing::ReadResult result = ring_->Read(next_, r);
        // NotYet means claimed but not yet complete. The loop stops without advancing, so the next
        // tick retries the same sequence number.
        if (result == TraceRing::ReadResult::NotYet) break;
        if (result == TraceRing::ReadResult::Overwritten) {
            ++lost_;
            continue;
        }
        Take(r, next_);
    }
    // Rows whose records the ring has overwritten since go.
    const std::uint64_t oldest = ring_->Oldest();
    // Keys are pushed in increasing order, so stale rows are all at the front.
    if (!rows_.empty() && rows_.front() < oldest) {
        while (!rows_.empty() && rows_.front() < oldest) rows_.pop_front();
        reset_ = true;
    }
}

void TrafficWindowLogic::Rebuild() {
    rows_.clear();
    reset_ = true;
    TraceRecord r;
    if (showingFile_) {
        for (std::size_t i = 0; i < file_.size(); ++i)
            if (Passes(file_[i])) rows_.push_back(i);
        return;
    }
    if (ring_ == nullptr) return;
    // Only sequence numbers below next_ are scanned, leaving newer records to Ingest; statistics
    // are not touched.
    for (std::uint64_t s = ring_->Oldest(); s < next_; ++s)
        if (ring_->Read(s, r) == TraceRing::ReadResult::Ok && Passes(r)) rows_.push_back(s);
}

void TrafficWindowLogic::RefreshStatistics() {
    // Scope 0 covers the last minute, measured back from the newest record when showing a file and
    // from the trace clock when live. Any other scope covers the whole session.
    const StatisticsTable table =
        state_.StatisticsScope == 0
            ? statistics_.Recent(showingFile_ ? statistics_.LatestUs() : TraceNowUs(), kMinuteUs)
            : statistics_.Session();
    state_.StatisticsRows.clear();
    std::vector<std::uint64_t> times;
    for (const auto& [key, s] : table) {
        std::string failures;
        // Failure codes are listed as code×count joined by commas, e.g. "3×2, 7×1".
        for (const auto& [code, count] : s.FailuresByCode)
            failures +=
                (failures.empty() ? "" : ", ") + std::to_string(code) + "×" + std::to_string(count);
        state_.StatisticsRows.push_back(
            {std::to_string(key.Address), CommandText(key.Command), std::to_string(s.Count),
             std::to_string(s.Failures()), std::to_string(s.RoundTrip.Min),
             std::to_string(s.RoundTrip.P50), std::to_string(s.RoundTrip.P95),
             std::to_string(s.RoundTrip.P99), std::to_string(s.RoundTrip.Max), failures});
    }
    const Histogram h = MakeHistogram(statistics_.RoundTrips(), kHistogramBins);
    state_.HistogramCounts = h.Counts;
    // The shown range is bin width times bin count, e.g. 24 bins of 50 µs give "0 - 1200 µs".
    state_.HistogramRange = "0 - " + std::to_string(h.BinWidth * h.Counts.size()) + " µs";
}

void TrafficWindowLogic::ShowCounts() {
    std::string text = " Záznamů: " + std::to_string(rows_.size());
    if (showingFile_) text += " (soubor)";
    if (lost_ > 0) text += ", nestihnuto: " + std::to_string(lost_);
    if (state_.Paused) text += ", pozastaveno";
    ShowStatusLine(text);
}

void TrafficWindowLogic::FormShow() {
    HandlerGuard guard(*this);
    if (ring_ == nullptr) {
        ShowStatusLine(" Záznam komunikace neběží.");
        return;
    }
    // Starts at the oldest record still in the ring, so traffic from before the window opened is
    // shown too.
    next_ = ring_->Oldest();
    Ingest();
    RefreshStatistics();
    ShowCounts();
    host_.StartTimer(kTimerIntervalMs);
}

void TrafficWindowLogic::Timer1Timer() {
    HandlerGuard guard(*this);
    // Pause stops intake only; statistics and counts still refresh every fourth tick.
    if (!state_.Paused) Ingest();
    if (++ticks_ % kTicksPerStatistics == 0) {
        RefreshStatistics();
        ShowCounts();
    }
}

void TrafficWindowLogic::FilterChange() {
    HandlerGuard guard(*this);
    Rebuild();
    ShowCounts();
}

void TrafficWindowLogic::PauseClick() {
    HandlerGuard guard(*this);
    state_.Paused = !state_.Paused;
    state_.PauseCaption = state_.Paused ? "Pokračovat" : "Pozastavit";
    ShowCounts();
}

void TrafficWindowLogic::FollowClick() {
    HandlerGuard guard(*this);
    state_.Follow = !state_.Follow;
}

void TrafficWindowLogic::StatisticsScopeChange() {
    HandlerGuard guard(*this);
    RefreshStatistics();
}

// Each readable row gives one line, request hex and reply hex separated by a bar; unreadable rows
// are skipped.
std::string TrafficWindowLogic::CopyText(const std::vector<std::size_t>& rows) const {
    std::string text;
    TraceRecord r;
    for (const std::size_t row : rows) {
        if (!Record(row, r)) continue;
        text +=
            Hex(r.Request.data(), r.RequestSize) + " | " + Hex(r.Reply.data(), r.ReplySize) + "\n";
    }
    return text;
}

// Writes the header, then one appended entry per readable row. The batch is flushed once it passes
// 1 MiB to bound memory, and the loop stops as soon as the stream fails.
template <typename Append>
void TrafficWindowLogic::Export(std::string_view header, Append&& append) {
    if (state_.FileName.empty()) return;
    std::ofstream out(state_.FileName, std::ios::binary | std::ios::trunc);
    std::string batch(header);
    TraceRecord r;
    std::size_t written = 0;
    for (std::size_t row = 0; row < rows_.size() && out; ++row) {
        if (!Record(row, r)) continue;
        append(r, batch);
        ++written;
        // The stream state is checked after close, so a failed final flush is reported as a
        // failure.
        if (batch.size() > (1u << 20)) {
            out.write(batch.data(), static_cast<std::streamsize>(batch.size()));
            batch.clear();
        }
    }
    out.write(batch.data(), static_cast<std::streamsize>(batch.size()));
    out.close();
    ShowStatusLine(out ? " Uloženo záznamů: " + std::to_string(written) + " do " +
                             PrintableText(state_.FileName)
                       : " Soubor " + PrintableText(state_.FileName) + " nelze zapsat.");
}

void TrafficWindowLogic::ExportJsonClick() {
    HandlerGuard guard(*this);
    // JSON Lines takes no header, unlike CSV.
    Export({}, [](const TraceRecord& r, std::string& out) { AppendJsonLine(r, out); });
}

void TrafficWindowLogic::ExportCsvClick() {
    HandlerGuard guard(*this);
    Export(CsvHeader(), [](const TraceRecord& r, std::string& out) { AppendCsvLine(r, out); });
}

void TrafficWindowLogic::OpenClick() {
    HandlerGuard guard(*this);
    if (state_.FileName.empty()) return;
    std::ifstream in(state_.FileName, std::ios::binary);
    if (!in) {
        ShowStatusLine(" Soubor " + PrintableText(state_.FileName) + " nelze číst.");
        return;
    }
    // Records that parsed are loaded even when some lines did not; only the count and the first
    // error are shown.
    TraceFileContents contents = ReadTrace(in);
    file_ = std::move(contents.Records);
    showingFile_ = true;
    // Enabling the live button is the way back to the ring.
    state_.LiveEnabled = true;
    statistics_.Clear();
    state_.CallerItems = {"vše"};
    state_.CallerIndex = 0;
    firstUs_ = 0;
    rows_.clear();
    // Replays the file through Take, rebuilding statistics, callers and filtered rows with file
    // indexes as keys.
    for (std::size_t i = 0; i < file_.size(); ++i) Take(file_[i], i);
    reset_ = true;
    // Forced to whole-session scope, since the last minute is measured from the newest record and
    // would show only the file's tail.
    state_.StatisticsScope = 1;
    RefreshStatistics();
    std::string text = " Načteno záznamů: " + std::to_string(file_.size());
    if (!contents.Errors.empty())
        text += ", poškozených řádků: " + std::to_string(contents.Errors.size()) + " (řádek " +
                std::to_string(contents.Errors.front().Line) + ": " +
                PrintableText(contents.Errors.front().Reason) + ")";
    ShowStatusLine(text);
}

void TrafficWindowLogic::LiveClick() {
    HandlerGuard guard(*this);
    showingFile_ = false;
    state_.LiveEnabled = false;
    file_.clear();
    statistics_.Clear();
    state_.CallerItems = {"vše"};
    state_.CallerIndex = 0;
    firstUs_ = 0;
    rows_.clear();
    reset_ = true;
    // Re-ingests the ring from its oldest record, since all derived state was cleared above; lost_
    // keeps its count.
    if (ring_ != nullptr) next_ = ring_->Oldest();
    Ingest();
    RefreshStatistics();
    ShowCounts();
}

void TrafficWindowLogic::CloseClick() {
    HandlerGuard guard(*this);
    RequestClose();
}

}  // namespace zk
