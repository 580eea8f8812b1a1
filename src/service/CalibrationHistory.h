#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "service/CalibrationRecordFile.h"

namespace zk {

// The records of one module's folder, oldest first (by finishing time). A
// file that is no record, or one edited after it was saved, is left out and
// named among the problems.
struct ModuleHistory {
    struct Entry {
        std::string Path;
        CalibrationRecord Record;
    };
    std::vector<Entry> Records;
    std::vector<std::string> Problems;  // "<file>: <why>" (Czech)
};

ModuleHistory LoadModuleHistory(const std::string& folder);

// The inputs and ranges the history holds records of, in order.
std::vector<std::pair<unsigned, unsigned>> HistoryChannels(const ModuleHistory& history);

// The drift of one input in one range: per record and test point, this
// record's as-found error beside the previous record's as-left error at the
// same point, their difference (how far the input moved between the two
// calibrations), and this record's as-left error.
struct DriftRow {
    std::string FinishedUtc;
    std::string Technician;
    std::string Path;
    double Percent = 0.0;
    double Nominal = 0.0;
    std::optional<double> PreviousAsLeftError;
    std::optional<double> AsFoundError;
    std::optional<double> Drift;
    std::optional<double> AsLeftError;
    bool AsFoundPass = false;
    bool AsLeftPass = false;
};

std::vector<DriftRow> DriftTable(const ModuleHistory& history, unsigned input, unsigned rangeCode);

// The table's column titles with the range's unit, and a row's texts.
std::vector<std::string> DriftColumnTitles(unsigned rangeCode);
std::vector<std::string> DriftRowTexts(const DriftRow& row, unsigned rangeCode,
                                       std::string_view separator);

// "2025-03-01 08:15:02 UTC" from "2025-03-01T08:15:02Z".
std::string UtcDisplayText(const std::string& utc);

}  // namespace zk
