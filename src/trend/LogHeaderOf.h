#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "trend/TrendCsv.h"

namespace zk {

struct TData;

// How the record's connection is named in a log: the interface and where
// it goes ("com (COM1, 9600 Bd)", "lan (127.0.0.1:5000)").
std::string ConnectionText(const TData& data);

// A log's header for the record's connected module and the channels.
LogHeader LogHeaderOf(const TData& data, const std::vector<ChannelId>& channels,
                      const std::array<std::uint8_t, kAnalogInputCount>& ranges);

}  // namespace zk
