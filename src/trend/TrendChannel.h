#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/CommandSet.h"

namespace zk {

// What a trend can sample. Each digital input and each status bit is a lane
// of its own, though one exchange reads all 32 of them.
enum class ChannelKind : std::uint8_t { Analog, Digital, Counter, Status };

struct ChannelId {
    ChannelKind Kind = ChannelKind::Analog;
    std::uint8_t Index = 0;  // AIN 0-11, DIN 0-31, CNT 0-1, status bit 0-31

    friend bool operator==(const ChannelId&, const ChannelId&) = default;
};

// "AIN3", "DIN17", "CNT0", "ST4 PWR" (a status bit with its label, if it has one).
std::string ChannelName(ChannelId channel);

// Every channel there is, in the order the window lists them.
std::vector<ChannelId> AllChannels();

// A channel list as a technician types it: comma-separated items, each
// "ain", "din", "cnt" or "st" for the whole group, or with a number or a
// range of numbers ("ain3", "ain0-5", "din0-7", "cnt1", "st4"); letter case
// does not matter. Empty when the text is not such a list; the channels
// come in AllChannels' order, each once.
std::optional<std::vector<ChannelId>> ParseChannelList(std::string_view text);

// What a sampled channel is, to show and to write into a log's header.
struct ChannelInfo {
    ChannelId Id;
    std::string Name;
    std::string Unit;       // "V", "mA", "" (counts, lanes)
    std::string RangeText;  // analog inputs: the range ("+/- 10V ss"); else empty
    bool Lane = false;      // a 0/1 lane (digital input, status bit)
};

// The analog channels' units come from the range cells (`ranges`, cell i =
// AINi).
ChannelInfo InfoOf(ChannelId channel, const std::array<std::uint8_t, kAnalogInputCount>& ranges);

}  // namespace zk
