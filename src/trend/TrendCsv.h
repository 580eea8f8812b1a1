#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "trend/SampleRow.h"
#include "trend/TrendChannel.h"

namespace zk {

// How a trend's CSV is written: ';' with a decimal comma (as a spreadsheet
// set to Czech reads it), or ',' with a decimal point.
struct CsvStyle {
    char Separator = ';';
    char DecimalPoint() const { return Separator == ';' ? ',' : '.'; }
};

// What a log's header says of the module and the channels.
struct LogHeader {
    std::string Identification;  // as the module sent it
    std::string Model;
    std::string Version;
    unsigned Address = 0;
    std::string Interface;  // "com (COM1, 9600 Bd)"
    std::vector<ChannelInfo> Channels;
};

// The header: lines beginning with "#" (module, address, interface, each
// channel's range and unit), then the column titles: the UTC time, the
// elapsed milliseconds, a value and a status for each channel, and the
// texts of the row's failures.
std::string CsvHeaderText(const LogHeader& header, CsvStyle style);

// One row. A failed cell leaves its value empty and puts the code into its
// status (0: good); `startNs` is the monotonic moment the log began.
std::string CsvRowText(const SampleRow& row, std::int64_t startNs,
                       const std::vector<ChannelInfo>& channels, CsvStyle style);

// "2026-12-15T11:15:04.123Z"
std::string IsoUtcText(std::int64_t utcNs);

}  // namespace zk
