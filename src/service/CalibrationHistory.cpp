/*
 * Gathers the calibration records saved in one module's folder and turns them into a drift table.
 * LoadModuleHistory loads every ".json" file there, keeps the valid records and lists the rest as
 * problems. It orders the records by finishing time, and DriftTable relies on that order when it
 * pairs each record with the one before. HistoryChannels lists the input and range pairs a table
 * can be asked for. The last three functions turn table rows into display text.
 */
#include "service/CalibrationHistory.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "core/PrintableText.h"
#include "protocol/RangeCode.h"

namespace zk {
namespace {

// Percentages must be exactly equal, and the first match wins. A null result means the record has
// no reading at that point.
const PointReading* PointAt(const std::vector<PointReading>& points, double percent) {
    for (const PointReading& point : points)
        if (point.Percent == percent) return &point;
    return nullptr;
}

std::string OptionalText(const std::optional<double>& value, unsigned places,
                         std::string_view separator) {
    return value ? DecimalText(*value, places, separator) : "–";
}

}  // namespace

ModuleHistory LoadModuleHistory(const std::string& folder) {
    ModuleHistory history;
    std::error_code error;
    std::vector<std::string> paths;
    // The loop ends at the first error, including one from opening the folder. Files listed before
    // that error still get loaded.
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error)) {
        const std::filesystem::path& path = it->path();
        if (path.extension() == ".json") paths.push_back(path.string());
    }
    // A missing folder is just an empty history. Any other failure to list the folder is reported
    // as a problem.
    if (error && error != std::errc::no_such_file_or_directory)
        history.Problems.push_back(PrintableText(folder) + ": " + error.message());
    // Sorting by name first fixes the order, so the stable sort below keeps records with equal
    // finishing times in name order.
    std::sort(paths.begin(), paths.end());
    for (const std::string& path : paths) {
        const LoadedRecord loaded = LoadRecordFile(path);
        if (!loaded.Valid()) {
            history.Problems.push_back(PrintableText(path) + ": " + loaded.Error);
            continue;
        }
        history.Records.push_back({path, *loaded.Record});
    }
    std::stable_sort(history.Records.begin(), history.Records.end(),
                     [](const ModuleHistory::Entry& a, const ModuleHistory::Entry& b) {
                         // The times compare as text, which for the "YYYY-MM-DDTHH:MM:SSZ" form is
                         // the order in time.
                         return a.Record.FinishedUtc < b.Record.FinishedUtc;
                     });
    return history;
}

std::vector<std::pair<unsigned, unsigned>> HistoryChannels(const ModuleHistory& history) {
    std::vector<std::pair<unsigned, unsigned>> channels;
    for (const ModuleHistory::Entry& entry : history.Records)
        channels.emplace_back(entry.Record.Input, entry.Record.RangeCode);
    // Pairs are ordered by input, then range code; the unique step then drops the repeats that
    // sorting made adjacent.
    std::sort(channels.begin(), channels.end());
    channels.erase(std::unique(channels.begin(), channels.end()), channels.end());
    return channels;
}

std::vector<DriftRow> DriftTable(const ModuleHistory& history, unsigned input, unsigned rangeCode) {
    std::vector<DriftRow> rows;
    // This is the previous record of the same input and range, because records of other channels
    // are skipped before it is set. The pointer stays valid because the history is not changed
    // during the walk.
    const CalibrationRecord* previous = nullptr;
    for (const ModuleHistory::Entry& entry : history.Records) {
        const CalibrationRecord& record = entry.Record;
        if (record.Input != input || record.RangeCode != rangeCode) continue;
        for (const double percent : record.PointPercents) {
            DriftRow row;
            row.FinishedUtc = record.FinishedUtc;
            row.Technician = record.Technician;
            row.Path = entry.Path;
            row.Percent = percent;
            // When a point is in both phases, the as-left nominal overwrites the as-found one. A
            // point in neither phase keeps a nominal of 0 and has no errors.
            if (const PointReading* found = PointAt(record.AsFound, percent)) {
                row.Nominal = found->Nominal;
                row.AsFoundError = found->Error;
                row.AsFoundPass = found->Pass;
            }
            if (const PointReading* left = PointAt(record.AsLeft, percent)) {
                row.Nominal = left->Nominal;
                row.AsLeftError = left->Error;
                row.AsLeftPass = left->Pass;
            }
            // If the previous record lacks this point, or there is no previous record, there is no
            // previous error and so no drift.
            if (previous != nullptr)
                if (const PointReading* before = PointAt(previous->AsLeft, percent))
                    row.PreviousAsLeftError = before->Error;
            if (row.PreviousAsLeftError && row.AsFoundError)
                row.Drift = *row.AsFoundError - *row.PreviousAsLeftError;
            rows.push_back(row);
        }
        previous = &record;
    }
    return rows;
}

std::vector<std::string> DriftColumnTitles(unsigned rangeCode) {
    const std::string unit = " [" + std::string(RangeUnit(rangeCode)) + "]";
    return {"Kalibrace (UTC)",
            "Bod" + unit,
            "Předchozí po seřízení" + unit,
            "Nyní před seřízením" + unit,
            "Drift" + unit,
            "Po seřízení" + unit,
            "Technik"};
}

std::vector<std::string> DriftRowTexts(const DriftRow& row, unsigned rangeCode,
                                       std::string_view separator) {
    // Errors get one place more than the range's step, and the nominal keeps the range's own
    // places.
    const unsigned places = RangeDecimals(rangeCode) + 1;
    const auto judged = [&](const std::optional<double>& error, bool pass) {
        // A failed error is marked with " !". A missing value shows as a dash whatever its pass
        // flag says.
        return error ? OptionalText(error, places, separator) + (pass ? "" : " !") : "–";
    };
    return {UtcDisplayText(row.FinishedUtc),
            DecimalText(row.Nominal, places - 1, separator),
            OptionalText(row.PreviousAsLeftError, places, separator),
            judged(row.AsFoundError, row.AsFoundPass),
            OptionalText(row.Drift, places, separator),
            judged(row.AsLeftError, row.AsLeftPass),
            PrintableText(row.Technician)};
}

std::string UtcDisplayText(const std::string& utc) {
    // Any text not in the 20-character "YYYY-MM-DDTHH:MM:SSZ" shape is shown unchanged, apart from
    // PrintableText.
    if (utc.size() != 20 || utc[10] != 'T' || utc[19] != 'Z') return PrintableText(utc);
    return utc.substr(0, 10) + " " + utc.substr(11, 8) + " UTC";
}

}  // namespace zk
