#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "trend/TrendChannel.h"
#include "trend/TrendStore.h"

namespace zk {

// What the trend's plot shows over [T0, T1) in a number of pixel columns:
// a pane for each unit group of the numeric channels (V, mA, counts), each
// scaled to what it shows, one pane of 0/1 lanes for the digital inputs and
// status bits, and the error lane, marked where any sample failed.
struct PlotTrace {
    std::size_t Channel = 0;  // position among the trend's channels
    std::string Name;
    std::vector<ColumnExtent> Columns;
};

struct PlotPane {
    std::string Unit;  // "V", "mA", "" (counts); empty for lanes as well
    bool Lanes = false;
    double Low = 0;  // the scale, with a margin
    double High = 1;
    std::vector<PlotTrace> Traces;
};

struct TrendPlot {
    std::int64_t T0 = 0;
    std::int64_t T1 = 1;
    std::vector<PlotPane> Panes;
    std::vector<bool> Errors;  // per column
};

TrendPlot BuildTrendPlot(const TrendStore& store, const std::vector<ChannelInfo>& channels,
                         std::int64_t t0, std::int64_t t1, std::size_t columns);

}  // namespace zk
