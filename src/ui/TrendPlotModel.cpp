/*
 * Turns a trend store into a plot model: it fetches every channel's per-column extents over [T0,
 * T1) in one call and groups the numeric channels into one pane per unit, in the order the units
 * first appear. Lane channels are collected into a single 0..1 pane that is placed last. Any
 * failed cell marks its column in Errors. Only the unit panes are autoscaled.
 */
#include "ui/TrendPlotModel.h"

#include <algorithm>
#include <cmath>

namespace zk {
namespace {

// Low and high of what the pane shows, with a twentieth to spare.
void Autoscale(PlotPane& pane) {
    // Starting at +inf/-inf, low <= high holds only if some column had a value; otherwise the
    // check below falls back to 0..1.
    double low = INFINITY, high = -INFINITY;
    for (const PlotTrace& trace : pane.Traces)
        for (const ColumnExtent& c : trace.Columns)
            if (c.HasValue) {
                low = std::min(low, c.Min);
                high = std::max(high, c.Max);
            }
    if (!(low <= high)) {
        low = 0;
        high = 1;
    }
    // A flat trace is widened by 5 % of its size, at least 0.5: all values 10 give 9.5..10.5, then
    // a margin of 0.05 gives 9.45..10.55.
    if (high - low < 1e-9) {
        const double half = std::max(std::fabs(high) * 0.05, 0.5);
        low -= half;
        high += half;
    }
    // A twentieth of the span on each side: data 0..100 gives the scale -5..105.
    const double margin = (high - low) / 20;
    pane.Low = low - margin;
    pane.High = high + margin;
}

}  // namespace

TrendPlot BuildTrendPlot(const TrendStore& store, const std::vector<ChannelInfo>& channels,
                         std::int64_t t0, std::int64_t t1, std::size_t columns) {
    TrendPlot plot;
    plot.T0 = t0;
    // T1 is kept above T0, so the span is never zero.
    plot.T1 = std::max(t1, t0 + 1);
    plot.Errors.assign(columns, false);
    PlotPane lanes;
    lanes.Lanes = true;
    lanes.Low = 0;
    lanes.High = 1;
    // The extents are sized by the store's channel count; the loop below stops at the shorter of
    // that and `channels`, so extras on either side are ignored.
    std::vector<std::vector<ColumnExtent>> extents(store.Channels(),
                                                   std::vector<ColumnExtent>(columns));
    store.AllColumns(plot.T0, plot.T1, extents);
    for (std::size_t i = 0; i < channels.size() && i < extents.size(); ++i) {
        PlotTrace trace;
        trace.Channel = i;
        trace.Name = channels[i].Name;
        trace.Columns = std::move(extents[i]);
        for (std::size_t c = 0; c < columns; ++c)
            if (trace.Columns[c].Failed) plot.Errors[c] = true;
        if (channels[i].Lane) {
            lanes.Traces.push_back(std::move(trace));
            continue;
        }
        const auto pane =
            std::find_if(plot.Panes.begin(), plot.Panes.end(),
                         [&](const PlotPane& p) { return p.Unit == channels[i].Unit; });
        if (pane != plot.Panes.end()) {
            pane->Traces.push_back(std::move(trace));
        } else {
            PlotPane added;
            added.Unit = channels[i].Unit;
            added.Traces.push_back(std::move(trace));
            plot.Panes.push_back(std::move(added));
        }
    }
    // Autoscale runs before the lanes pane is appended, so the lanes keep their fixed 0..1 scale.
    for (PlotPane& pane : plot.Panes) Autoscale(pane);
    if (!lanes.Traces.empty()) plot.Panes.push_back(std::move(lanes));
    return plot;
}

}  // namespace zk
