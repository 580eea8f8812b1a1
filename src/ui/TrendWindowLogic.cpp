/*
 * Drives the trend window. Starting creates a TrendSampler on a link of its own, which feeds rows
 * into queue_ and into logSocket_. Each timer tick moves the queued rows into the TrendStore
 * through TakeRows, and Refresh then updates the captions, the follow window, the resolution text
 * and the cursor readout before asking the host to repaint. The view is the window [t0_, t1_) in
 * steady-clock nanoseconds, and zoom, pan, follow and "Celý průběh" all adjust it. A CsvTrendLog
 * is plugged into the socket only while sampling runs; it is unplugged before it is stopped and
 * destroyed.
 */
#include "ui/TrendWindowLogic.h"

#include <algorithm>
#include <ctime>

#include "comm/ArbitratedExchange.h"
#include "comm/ProcessTrace.h"
#include "core/PrintableText.h"
#include "platform/AtomicFileReplace.h"
#include "service/ModuleIo.h"
#include "trend/LogHeaderOf.h"
#include "trend/TrendCsv.h"
#include "ui/AinValueText.h"

namespace zk {
namespace {

// Every status-line text in this file begins with a space, as does the one FormShow puts up.
constexpr const char* kTextNoChannels = " Zvolte aspoň jeden kanál.";
constexpr const char* kTextRangesFailed = " Rozsahy vstupů nelze přečíst: ";
constexpr std::int64_t kSecondNs = 1'000'000'000;
// 100 ms: zooming and "Celý průběh" never make the window narrower than this.
constexpr std::int64_t kShortestSpanNs = kSecondNs / 10;

struct PeriodChoice {
    const char* Text;
    unsigned Ms;  // 0: as fast as the line allows
};
// ComboBox1 is filled from this table in order, so ComboBox1Index indexes it directly; the default
// index 1 is "100 ms".
constexpr PeriodChoice kPeriods[] = {{"50 ms", 50},   {"100 ms", 100}, {"200 ms", 200},
                                     {"500 ms", 500}, {"1 s", 1000},   {"2 s", 2000},
                                     {"5 s", 5000},   {"10 s", 10000}, {"co nejrychleji", 0}};

// t0_, t1_ and the cursor are on this clock; UtcOf relates it to the wall clock.
std::int64_t NowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Local time of a wall-clock moment: "11:15:04" or with the date and
// milliseconds, "15.12.2026 11:15:04.123".
std::string LocalText(std::int64_t utcNs, bool full) {
    // Seconds are truncated, and the milliseconds come from the remainder: 5'123'456'789 ns gives
    // second 5 and millisecond 5123 % 1000 = 123.
    const std::time_t seconds = static_cast<std::time_t>(utcNs / kSecondNs);
    std::tm tm{};
    localtime_r(&seconds, &tm);
    char text[64];
    if (full) {
        std::snprintf(text, sizeof text, "%d.%d.%04d %02d:%02d:%02d.%03d", tm.tm_mday,
                      tm.tm_mon + 1, tm.tm_year + 1900, tm.tm_hour, tm.tm_min, tm.tm_sec,
                      int(utcNs / 1'000'000 % 1000));
    } else {
        std::snprintf(text, sizeof text, "%02d:%02d:%02d", tm.tm_hour, tm.tm_min, tm.tm_sec);
    }
    return text;
}

// 59 s gives "59 s", 125 s gives "2 min 5 s", and 3725 s gives "1 h 2 min", because the seconds
// are dropped once an hour is reached.
std::string DurationText(std::int64_t ns) {
    const std::int64_t s = ns / kSecondNs;
    if (s < 60) return std::to_string(s) + " s";
    if (s < 3600) return std::to_string(s / 60) + " min " + std::to_string(s % 60) + " s";
    return std::to_string(s / 3600) + " h " + std::to_string(s / 60 % 60) + " min";
}

// The local time stamps the name as "prubeh-YYYYMMDD-HHMMSS" followed by the extension.
std::string SuggestedName(const char* extension) {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    char text[64];
    std::strftime(text, sizeof text, "prubeh-%Y%m%d-%H%M%S", &tm);
    return std::string(text) + extension;
}

}  // namespace

TrendWindowLogic::TrendWindowLogic(WindowHost& host, TrendWindowHost& trendHost, TData* data,
                                   StoreLimits limits)
    : WindowLogic(host, data),
      trendHost_(trendHost),
      limits_(limits),
      caller_(CurrentTraceCaller()) {
    // There is one list item per channel, in AllChannels order, which CheckedChannels relies on;
    // only analog channels start checked.
    for (const ChannelId& channel : AllChannels()) {
        state_.ListBox1Items.push_back(ChannelName(channel));
        state_.ListBox1Checked.push_back(channel.Kind == ChannelKind::Analog);
    }
    for (const PeriodChoice& period : kPeriods) state_.ComboBox1Items.emplace_back(period.Text);
    state_.LogText = "Záznam do souboru neběží.";
}

// Sampling is stopped before the log, the same order FormClose uses.
TrendWindowLogic::~TrendWindowLogic() {
    StopSampling();
    StopLog();
}

void TrendWindowLogic::FormShow() {
    Handle([&](TData&) { ShowStatusLine(" "); });
}

void TrendWindowLogic::FormClose() {
    HandlerGuard guard(*this);
    StopSampling();
    StopLog();
    // With the timer stopped, no further Timer1Timer calls take rows or repaint.
    host_.StopTimer();
}

std::vector<ChannelId> TrendWindowLogic::CheckedChannels() const {
    const std::vector<ChannelId> all = AllChannels();
    std::vector<ChannelId> chosen;
    // Checked flags are paired with channels by index, up to the shorter of the two lists.
    for (std::size_t i = 0; i < all.size() && i < state_.ListBox1Checked.size(); ++i)
        if (state_.ListBox1Checked[i]) chosen.push_back(all[i]);
    return chosen;
}

void TrendWindowLogic::Button1Click() {
    Handle([&](TData& data) {
        // When stopping, the log is stopped first; StopSampling then takes the last queued rows
        // into the store.
        if (sampler_) {
            StopLog();
            StopSampling();
        } else {
            StartSampling(data);
        }
        Refresh();
    });
}

void TrendWindowLogic::StartSampling(const TData& data) {
    if (!ConnectionOrMessage(data)) return;
    // The window outlives the menu call that opened it: its calls, and its
    // sampling thread's, carry the name it was opened under.
    const TraceCallerScope caller(caller_);
    const std::vector<ChannelId> chosen = CheckedChannels();
    if (chosen.empty()) {
        ShowStatusLine(kTextNoChannels);
        return;
    }
    // The units come from the range cells, read here as the analog window
    // reads them, once per start.
    const bool analog = std::any_of(chosen.begin(), chosen.end(), [](const ChannelId& c) {
        return c.Kind == ChannelKind::Analog;
    });
    if (analog) {
        // Ranges are read only if an analog channel is chosen; otherwise ranges_ keeps whatever
        // the last read left in it.
        const ServiceResult read = ReadAnalogRanges(Link(), ranges_);
        if (!read.Ok()) {
            ShowStatusLine(kTextRangesFailed + read.Text);
            return;
        }
    }
    channels_ = chosen;
    infos_.clear();
    for (const ChannelId& channel : channels_) infos_.push_back(InfoOf(channel, ranges_));
    // Each start gets a new store, so the previous run's samples are dropped.
    store_ = makeStore_ ? makeStore_(channels_.size())
                        : std::make_unique<TrendStore>(channels_.size(), limits_);
    // Rows still queued from an earlier run are discarded so they never reach the new store.
    queue_.Take();
    failedCells_ = 0;
    cursor_.reset();
    state_.ReadoutLines.clear();
    state_.CursorText.clear();

    TrendSettings settings;
    settings.Channels = channels_;
    settings.Ranges = ranges_;
    const PeriodChoice& period =
        kPeriods[std::clamp(state_.ComboBox1Index, 0, int(std::size(kPeriods)) - 1)];
    settings.Fastest = period.Ms == 0;
    // The fastest choice still passes a 100 ms Period; the Fastest flag carries the choice.
    settings.Period = std::chrono::milliseconds(period.Ms == 0 ? 100 : period.Ms);
    link_ = std::make_unique<LineModuleLink>(CopyOfConnection(data), data.ModuleAddress);
    // logSocket_ is a sink from the start but holds no log until StartLog plugs one in.
    sampler_ = std::make_unique<TrendSampler>(*link_, settings,
                                              std::vector<SampleSink*>{&queue_, &logSocket_});
    sampler_->Start();
    // The view starts as the last kDefaultSpan (60 s) ending now, with following switched on.
    const std::int64_t now = NowNs();
    t1_ = now;
    t0_ = now - std::chrono::nanoseconds(kDefaultSpan).count();
    state_.CheckBox1Checked = true;
    host_.StartTimer(kTimerIntervalMs);
    ShowStatusLine(" Vzorkování běží.");
}

void TrendWindowLogic::StopSampling() {
    // It does nothing when not sampling, so FormClose and then the destructor can both call it.
    if (!sampler_) return;
    // Closing does not wait for a silent module's time-outs.
    sampler_->Abandon();
    // The sampler is destroyed before the link it was given by reference.
    sampler_.reset();
    link_.reset();
    // Rows queued before the sampler was abandoned still reach the store.
    TakeRows();
}

void TrendWindowLogic::Button2Click() {
    Handle([&](TData& data) {
        if (log_) {
            StopLog();
        } else if (sampler_) {
            // A log starts only while sampling; Refresh also disables the button otherwise.
            StartLog(data);
        }
        Refresh();
    });
}

void TrendWindowLogic::StartLog(const TData& data) {
    const auto path =
        trendHost_.AskSaveFileName("Záznam do souboru", SuggestedName(".csv"), "CSV (*.csv)");
    if (!path) return;
    LogOptions options;
    options.Path = *path;
    options.Style.Separator = state_.ComboBox2Index == 1 ? ',' : ';';
    switch (state_.ComboBox3Index) {
        case 1:
            // 10u << 20 is 10,485,760 bytes, and 100u << 20 below is 104,857,600.
            options.RotateBytes = 10u << 20;
            break;
        case 2:
            options.RotateBytes = 100u << 20;
            break;
        case 3:
            options.RotateHourly = true;
            break;
        default:
            break;
    }
    // The save dialog asked before an existing file is replaced.
    options.Replace = true;
    auto log = std::make_unique<CsvTrendLog>(options, LogHeaderOf(data, channels_, ranges_));
    // On failure the error goes to both the status line and a dialog, and log_ stays empty.
    if (std::string error; !log->Start(error)) {
        ShowStatusLine(" " + error);
        trendHost_.ShowMessage(error);
        return;
    }
    log_ = std::move(log);
    logSocket_.Plug(log_.get());
}

void TrendWindowLogic::StopLog() {
    if (!log_) return;
    // The log is unplugged first, then stopped; its file name and row count are read before it is
    // destroyed.
    logSocket_.Plug(nullptr);
    log_->Stop();
    const std::string file = log_->CurrentFile();
    const std::uint64_t rows = log_->RowsWritten();
    const bool failed = log_->Failure().has_value();
    log_.reset();
    // After a failure, LogText is left as it is rather than replaced with the summary.
    if (!failed)
        state_.LogText =
            "Záznam ukončen: " + PrintableText(file) + ", řádků " + std::to_string(rows) + ".";
}

void TrendWindowLogic::Button3Click() {
    Handle([&](TData& data) { ExportCsv(data); });
}

void TrendWindowLogic::ExportCsv(const TData& data) {
    if (!store_) return;
    // Rows are taken first so the export includes the newest samples.
    TakeRows();
    const auto path =
        trendHost_.AskSaveFileName("Export CSV", SuggestedName(".csv"), "CSV (*.csv)");
    if (!path) return;
    CsvStyle style;
    style.Separator = state_.ComboBox2Index == 1 ? ',' : ';';
    std::string text = CsvHeaderText(LogHeaderOf(data, channels_, ranges_), style);
    std::int64_t start = 0;
    bool first = true;
    std::size_t rows = 0;
    // Only full-resolution rows are exported; the first row's MonotonicNs is passed to CsvRowText
    // as the start for every row.
    store_->ForEachFullRow([&](const SampleRow& row) {
        if (first) start = row.MonotonicNs;
        first = false;
        text += CsvRowText(row, start, infos_, style);
        ++rows;
    });
    std::string reason;
    // The whole file is built in memory and then written in a single replace.
    if (!zkplatform::ReplaceFileAtomically(*path, text, reason)) {
        ShowStatusLine(" Export se nezdařil: " + PrintableText(reason));
        trendHost_.ShowMessage("Export se nezdařil: " + PrintableText(reason));
        return;
    }
    std::string note;
    if (store_->Thinned()) note = "; starší data jsou v paměti jen jako min/max a v exportu nejsou";
    ShowStatusLine(" Export: " + PrintableText(*path) + ", řádků " + std::to_string(rows) + note);
}

void TrendWindowLogic::Button4Click() {
    Handle([&](TData&) {
        if (!store_) return;
        const auto path =
            trendHost_.AskSaveFileName("Export PNG", SuggestedName(".png"), "PNG (*.png)");
        if (!path) return;
        if (std::string reason; !trendHost_.SavePlotImage(*path, reason)) {
            ShowStatusLine(" Export se nezdařil: " + reason);
            trendHost_.ShowMessage("Export se nezdařil: " + reason);
            return;
        }
        ShowStatusLine(" Export: " + PrintableText(*path));
    });
}

void TrendWindowLogic::Button5Click() {
    HandlerGuard guard(*this);
    if (!store_ || store_->Empty()) return;
    // Following is switched off so that Refresh's Follow does not move the window back to the
    // newest sample.
    state_.CheckBox1Checked = false;
    t0_ = store_->FirstNs();
    // A single sample (First equal to Last) still gives a 100 ms window.
    t1_ = std::max(store_->LastNs(), t0_ + kShortestSpanNs);
    Refresh();
}

void TrendWindowLogic::Button6Click() {
    HandlerGuard guard(*this);
    // The anchor is the cursor's fraction of the window, or the middle; factor 0.5 halves the span
    // and 2.0 doubles it.
    const double anchor = cursor_ ? double(*cursor_ - t0_) / double(t1_ - t0_) : 0.5;
    PlotZoom(0.5, anchor);
}

void TrendWindowLogic::Button7Click() {
    HandlerGuard guard(*this);
    const double anchor = cursor_ ? double(*cursor_ - t0_) / double(t1_ - t0_) : 0.5;
    PlotZoom(2.0, anchor);
}

void TrendWindowLogic::CheckBox1Click() {
    HandlerGuard guard(*this);
    Follow();
    Refresh();
}

void TrendWindowLogic::PlotZoom(double factor, double anchor) {
    HandlerGuard guard(*this);
    if (t1_ <= t0_) return;
    const double span = double(t1_ - t0_);
    // Span 10 s, factor 0.5, anchor 0.25: at = t0 + 2.5 s, and the new 5 s window starts 1.25 s
    // before it, so that moment stays at a quarter of the width.
    const double newSpan = std::max(span * factor, double(kShortestSpanNs));
    const double at = double(t0_) + span * std::clamp(anchor, 0.0, 1.0);
    t0_ = static_cast<std::int64_t>(at - newSpan * anchor);
    t1_ = t0_ + static_cast<std::int64_t>(newSpan);
    // Zooming while following keeps the newest sample at the right edge.
    Follow();
    Refresh();
}

void TrendWindowLogic::PlotPan(double fraction) {
    HandlerGuard guard(*this);
    // The fraction is signed: for a 60 s span, -0.1 shifts the window 6 s earlier. Panning turns
    // following off.
    const std::int64_t shift = static_cast<std::int64_t>(double(t1_ - t0_) * fraction);
    t0_ += shift;
    t1_ += shift;
    state_.CheckBox1Checked = false;
    Refresh();
}

void TrendWindowLogic::PlotClick(double fraction) {
    HandlerGuard guard(*this);
    if (!store_) return;
    // The cursor is clamped into the visible window.
    cursor_ = t0_ + static_cast<std::int64_t>(double(t1_ - t0_) * std::clamp(fraction, 0.0, 1.0));
    Readout();
    Refresh();
}

void TrendWindowLogic::Timer1Timer() {
    Handle([&](TData&) {
        TakeRows();
        if (log_) {
            // The log's failure is polled on every tick.
            if (const auto failure = log_->Failure()) {
                // Sampling goes on; what is in memory stays.
                logSocket_.Plug(nullptr);
                log_->Stop();
                log_.reset();
                state_.LogText = *failure;
                ShowStatusLine(" " + *failure);
                Refresh();
                trendHost_.ShowMessage(*failure);
                return;
            }
        }
        Refresh();
    });
}

void TrendWindowLogic::TakeRows() {
    if (!store_) return;
    // Failed cells are counted for the "nezdařených hodnot" count in the resolution text.
    for (const SampleRow& row : queue_.Take()) {
        store_->Append(row);
        for (const SampleCell& cell : row.Cells)
            if (!cell.Ok()) ++failedCells_;
    }
}

void TrendWindowLogic::Follow() {
    // The span is kept and the window slides so that its right edge is the newest sample.
    if (!state_.CheckBox1Checked || !store_ || store_->Empty()) return;
    const std::int64_t span = t1_ - t0_;
    t1_ = store_->LastNs();
    t0_ = t1_ - span;
}

// Every channel at the cursor: its value and unit, the lowest and highest
// value where the store keeps only those, or the failure's code and text.
void TrendWindowLogic::Readout() {
    // Clearing first means that a cursor with no data at it, or an empty store, leaves no stale
    // lines.
    state_.ReadoutLines.clear();
    state_.CursorText.clear();
    if (!store_ || !cursor_ || store_->Empty()) return;
    const std::string separator = host_.DecimalSeparator();
    bool stamped = false;
    // A channel with nothing at the cursor gets no line; the first channel that has a reading
    // stamps the cursor's wall-clock time.
    for (std::size_t i = 0; i < infos_.size(); ++i) {
        const StoredReading r = store_->At(i, *cursor_);
        if (!r.Found) continue;
        if (!stamped) {
            state_.CursorText =
                "Kurzor: " + LocalText(r.UtcNs, true) + (r.Thinned ? " (min/max)" : "");
            stamped = true;
        }
        const ChannelInfo& info = infos_[i];
        // Analog values use the cell's decimals, other channels use none, and thinned analog
        // values use 4.
        const unsigned decimals = info.Id.Kind == ChannelKind::Analog ? r.Cell.Decimals : 0;
        const auto number = [&](double value) {
            return FormatAinNumber(
                value, r.Thinned && info.Id.Kind == ChannelKind::Analog ? 4 : decimals, separator);
        };
        const std::string unit = info.Unit.empty() ? "" : " " + info.Unit;
        std::string line = info.Name + ": ";
        if (r.HasValue) {
            line +=
                r.Thinned && r.Min != r.Max ? number(r.Min) + " … " + number(r.Max) : number(r.Min);
            line += unit;
        }
        if (r.Failures != 0) {
            if (r.HasValue) line += "; ";
            line += "chyba " + std::to_string(r.Status) + " – " + store_->FailureText(r.Status);
            if (r.Thinned) line += " (" + std::to_string(r.Failures) + "×)";
        }
        state_.ReadoutLines.push_back(line);
    }
}

void TrendWindowLogic::Refresh() {
    TrendWindowState& s = state_;
    // The channels and the period are locked while sampling runs, because they are read only when
    // sampling starts.
    const bool running = sampler_ != nullptr;
    s.Button1Caption = running ? "Zastavit" : "Spustit";
    s.ListBox1Enabled = !running;
    s.ComboBox1Enabled = !running;
    s.Button2Caption = log_ ? "Zastavit záznam" : "Záznam do souboru…";
    s.Button2Enabled = running;
    s.ExportEnabled = store_ && !store_->Empty();
    // Because Follow runs on every refresh, each timer tick slides a following window forward.
    Follow();
    if (log_) {
        s.LogText = "Záznam: " + PrintableText(log_->CurrentFile()) + ", řádků " +
                    std::to_string(log_->RowsWritten());
    }
    if (store_ && !store_->Empty()) {
        // The status line keeps the last message (a failed log among them).
        const std::string counts = "Vzorků: " + std::to_string(store_->RowsAppended()) +
                                   ", nezdařených hodnot: " + std::to_string(failedCells_) + ". ";
        if (!store_->Thinned()) {
            s.ResolutionText = counts + "Plné rozlišení: celý průběh (" +
                               DurationText(store_->LastNs() - store_->FirstNs()) + ")";
        } else {
            s.ResolutionText = counts + "Plné rozlišení: posledních " +
                               DurationText(store_->LastNs() - store_->FullResolutionFromNs()) +
                               " (od " + LocalText(store_->FullResolutionFromUtcNs(), false) +
                               "); starší jen jako min/max";
        }
    }
    // The readout is redone because the store may have new data at the cursor.
    if (cursor_) Readout();
    trendHost_.RepaintPlot();
}

TrendPlot TrendWindowLogic::Plot(std::size_t columns) const {
    // With no store yet, the plot is an empty model of the current window.
    if (!store_) {
        TrendPlot plot;
        plot.T0 = t0_;
        plot.T1 = t1_;
        return plot;
    }
    TrendPlot plot = BuildTrendPlot(*store_, infos_, t0_, t1_, columns);
    return plot;
}

std::int64_t TrendWindowLogic::UtcOf(std::int64_t monotonicNs) const {
    if (store_ && !store_->Empty()) return store_->UtcOf(monotonicNs);
    // Without stored samples, the time is estimated from the current offset between the clocks: a
    // moment 2 s before the steady clock's now maps to the wall clock's now minus 2 s.
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::system_clock::now().time_since_epoch())
               .count() +
           (monotonicNs - NowNs());
}

}  // namespace zk
