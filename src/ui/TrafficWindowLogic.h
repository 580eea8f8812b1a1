#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "comm/TraceRing.h"
#include "trace/TraceStatistics.h"
#include "ui/WindowLogic.h"

namespace zk {

struct TrafficWindowState {
    std::string Caption = "Komunikace";
    // Filters: empty or "vše" lets everything through.
    std::string AddressFilterLabel = "Adresa";
    std::string AddressFilter;  // a number 0-255, else everything
    std::string CommandFilterLabel = "Příkaz";
    std::vector<std::string> CommandItems;
    int CommandIndex = 0;
    std::string StatusFilterLabel = "Stav";
    std::vector<std::string> StatusItems{"vše", "v pořádku", "chyby"};
    int StatusIndex = 0;
    std::string CallerFilterLabel = "Volající";
    std::vector<std::string> CallerItems{"vše"};
    int CallerIndex = 0;
    std::string PauseCaption = "Pozastavit";
    bool Paused = false;
    std::string FollowCaption = "Sledovat konec";
    bool Follow = true;
    std::string CopyCaption = "Kopírovat hex";
    std::string ExportJsonCaption = "Export JSON Lines…";
    std::string ExportCsvCaption = "Export CSV…";
    std::string OpenCaption = "Otevřít záznam…";
    std::string LiveCaption = "Živě";
    bool LiveEnabled = false;  // a file is shown
    std::string CloseCaption = "Zavřít";
    std::vector<std::string> ColumnTitles{"Čas [ms]", "Volající", "Operace",    "Adresa",
                                          "Příkaz",   "Parametr", "Požadavek",  "Odpověď",
                                          "Stav",     "Text",     "Odezva [µs]"};
    std::string StatisticsLabel = "Statistika";
    std::vector<std::string> StatisticsScopes{"posledních 60 s", "celá relace"};
    int StatisticsScope = 0;
    std::vector<std::string> StatisticsTitles{"Adresa", "Příkaz",          "Počet",  "Chyby",
                                              "min µs", "p50 µs",          "p95 µs", "p99 µs",
                                              "max µs", "Chyby podle kódu"};
    std::vector<std::vector<std::string>> StatisticsRows;
    std::string HistogramLabel = "Odezva (histogram)";
    std::vector<std::uint64_t> HistogramCounts;
    std::string HistogramRange;  // "0 - 1200 µs"
    // The file the view had the technician name for the next export or open.
    std::string FileName;
};

// "Komunikace": the driver-layer calls of the program, live from the trace
// ring or from a trace file, in a table that keeps up with a million rows
// (rows are fetched when shown), with filters, pause and follow, rows copied
// as hex, statistics per address and command and a histogram of round trips,
// exports to JSON Lines and CSV.
class TrafficWindowLogic : public WindowLogic {
public:
    static constexpr unsigned kTimerIntervalMs = 250;

    // Live from `ring` (the program's trace when null, if it runs).
    TrafficWindowLogic(WindowHost& host, TData& data, const TraceRing* ring = nullptr);

    const TrafficWindowState& State() const { return state_; }
    TrafficWindowState& Input() { return state_; }

    // Rows shown (those the filters let through), and a cell of one.
    std::size_t RowCount() const { return rows_.size(); }
    std::string CellText(std::size_t row, std::size_t column) const;
    // Rows were dropped at the top since the view last asked (the ring went
    // round): the view resets instead of appending.
    bool TakeReset();

    // The file dialogs' texts: title, proposed name and filter.
    struct FileQuestionText {
        std::string Title;
        std::string Start;
        std::string Filter;
    };
    enum class FileQuestion { ExportJson, ExportCsv, Open };
    FileQuestionText QuestionText(FileQuestion question) const;

    void FormShow();
    // Takes the new records, refreshes the statistics once a second.
    void Timer1Timer();
    // A filter changed (AddressFilter, CommandIndex, StatusIndex, CallerIndex).
    void FilterChange();
    void PauseClick();
    void FollowClick();
    void StatisticsScopeChange();
    // The rows as hex lines, "request | reply" per row, for the clipboard.
    std::string CopyText(const std::vector<std::size_t>& rows) const;
    // Exports the rows shown to FileName.
    void ExportJsonClick();
    void ExportCsvClick();
    // Shows the trace file FileName instead of the live trace.
    void OpenClick();
    void LiveClick();
    void CloseClick();

private:
    bool Record(std::size_t row, TraceRecord& record) const;
    bool Passes(const TraceRecord& r) const;
    void Take(const TraceRecord& r, std::uint64_t key);
    void Ingest();
    void Rebuild();
    void RefreshStatistics();
    void ShowCounts();
    template <typename Append>
    void Export(std::string_view header, Append&& append);

    TrafficWindowState state_;
    const TraceRing* ring_;
    std::vector<TraceRecord> file_;  // a trace file shown instead of the ring
    bool showingFile_ = false;
    std::uint64_t next_ = 0;  // the next sequence to take from the ring
    std::uint64_t lost_ = 0;
    std::deque<std::uint64_t> rows_;  // ring sequences or file positions
    bool reset_ = false;
    TraceStatistics statistics_;
    std::vector<std::string> callers_;
    std::uint64_t firstUs_ = 0;
    unsigned ticks_ = 0;
};

}  // namespace zk
