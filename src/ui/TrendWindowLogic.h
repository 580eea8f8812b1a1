#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "comm/ModuleLink.h"
#include "trend/CsvTrendLog.h"
#include "trend/SampleQueue.h"
#include "trend/TrendSampler.h"
#include "trend/TrendStore.h"
#include "ui/TrendPlotModel.h"
#include "ui/TrendWindowHost.h"
#include "ui/WindowLogic.h"

namespace zk {

// What the trend window shows.
struct TrendWindowState {
    std::string Caption = "Průběh hodnot";
    std::string Label1Caption = "Kanály";
    std::vector<std::string> ListBox1Items;  // every channel
    std::vector<bool> ListBox1Checked;
    bool ListBox1Enabled = true;  // channels are chosen while sampling is stopped
    std::string Label2Caption = "Perioda";
    std::vector<std::string> ComboBox1Items;
    int ComboBox1Index = 1;  // 100 ms
    bool ComboBox1Enabled = true;
    std::string Button1Caption = "Spustit";  // "Zastavit" while sampling
    std::string CheckBox1Caption = "Sledovat";
    bool CheckBox1Checked = true;  // follow the newest sample
    std::string Button5Caption = "Celý průběh";
    std::string Button6Caption = "Přiblížit";
    std::string Button7Caption = "Oddálit";
    std::string Label3Caption = "Oddělovač";
    std::vector<std::string> ComboBox2Items{";", ","};
    int ComboBox2Index = 0;
    std::string Label4Caption = "Nový soubor";
    std::vector<std::string> ComboBox3Items{"nikdy", "po 10 MB", "po 100 MB", "každou hodinu"};
    int ComboBox3Index = 0;
    std::string Button2Caption = "Záznam do souboru…";  // "Zastavit záznam" while logging
    bool Button2Enabled = false;
    std::string Button3Caption = "Export CSV…";
    std::string Button4Caption = "Export PNG…";
    bool ExportEnabled = false;
    std::string ResolutionText;             // how far back full resolution reaches
    std::string LogText;                    // where the log goes
    std::string CursorText;                 // the cursor's moment
    std::vector<std::string> ReadoutLines;  // each channel at the cursor
};

// The trend window ("Průběh hodnot", opened from "Servis"): samples the
// chosen channels on a thread of its own while the other windows go on
// working on the same connection, keeps the samples in memory, plots them
// and logs them into CSV files. Not modal: it lives until it is closed or
// the main window ends, and stops its sampling and its log then.
class TrendWindowLogic : public WindowLogic {
public:
    static constexpr unsigned kTimerIntervalMs = 100;  // at most ten repaints a second
    static constexpr std::chrono::seconds kDefaultSpan{60};

    TrendWindowLogic(WindowHost& host, TrendWindowHost& trendHost, TData* data,
                     StoreLimits limits = {});
    ~TrendWindowLogic() override;

    // Where each start's store comes from; unset: an empty store with the
    // window's limits. (A measurement starts with an hour already kept.)
    using StoreFactory = std::function<std::unique_ptr<TrendStore>(std::size_t channels)>;
    void SetStoreFactory(StoreFactory factory) { makeStore_ = std::move(factory); }

    const TrendWindowState& State() const { return state_; }
    TrendWindowState& Input() { return state_; }

    void FormShow();
    // Stops sampling and logging; every row sampled is in the log.
    void FormClose();
    // "Spustit" / "Zastavit".
    void Button1Click();
    // "Záznam do souboru…" / "Zastavit záznam".
    void Button2Click();
    // "Export CSV…": the samples in memory at full resolution.
    void Button3Click();
    // "Export PNG…": the plot as shown.
    void Button4Click();
    // "Celý průběh": everything kept, from the first sample.
    void Button5Click();
    // "Přiblížit", "Oddálit": around the cursor, else the middle.
    void Button6Click();
    void Button7Click();
    // "Sledovat": the newest sample stays at the right edge.
    void CheckBox1Click();
    // Takes what was sampled; repaints.
    void Timer1Timer();

    // The plot's mouse: a click puts the cursor at that fraction of the
    // width; the wheel zooms around a point; a drag pans by a fraction.
    void PlotClick(double fraction);
    void PlotZoom(double factor, double anchor);
    void PlotPan(double fraction);

    // What the plot shows now, in `columns` pixel columns.
    TrendPlot Plot(std::size_t columns) const;
    // The wall clock of a moment of the plot (for its time axis), ns UTC.
    std::int64_t UtcOf(std::int64_t monotonicNs) const;
    bool Sampling() const { return sampler_ != nullptr; }
    std::optional<std::int64_t> Cursor() const { return cursor_; }
    const TrendStore* Store() const { return store_.get(); }

private:
    void StartSampling(const TData& data);
    void StopSampling();
    void StartLog(const TData& data);
    void StopLog();
    void ExportCsv(const TData& data);
    void TakeRows();
    void Follow();
    void Readout();
    void Refresh();
    std::vector<ChannelId> CheckedChannels() const;

    TrendWindowHost& trendHost_;
    TrendWindowState state_;
    StoreLimits limits_;
    const char* caller_;  // the trace's name for this window
    StoreFactory makeStore_;
    std::vector<ChannelId> channels_;
    std::vector<ChannelInfo> infos_;
    std::array<std::uint8_t, kAnalogInputCount> ranges_{};
    std::unique_ptr<TrendStore> store_;
    std::unique_ptr<LineModuleLink> link_;
    SampleQueue queue_;
    SinkSocket logSocket_;
    std::unique_ptr<TrendSampler> sampler_;
    std::unique_ptr<CsvTrendLog> log_;
    std::int64_t t0_ = 0;
    std::int64_t t1_ = 0;
    std::optional<std::int64_t> cursor_;
    std::uint64_t failedCells_ = 0;
};

}  // namespace zk
