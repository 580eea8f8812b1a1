/*
 * Channels are identified by kind and index; kGroups fixes the groups' order, prefixes and sizes,
 * and everything here follows it: AllChannels lists every group in that order, ParseChannelList
 * checks typed items against it and returns them in that order, and ChannelName and InfoOf turn an
 * id into display text and header details, taking analog units from the range cells.
 */
#include "trend/TrendChannel.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "protocol/RangeCode.h"
#include "service/ModuleSnapshot.h"

namespace zk {
namespace {

struct Group {
    std::string_view Prefix;
    ChannelKind Kind;
    unsigned Count;
};

constexpr std::array<Group, 4> kGroups{{{"ain", ChannelKind::Analog, kAnalogInputCount},
                                        {"din", ChannelKind::Digital, 32},
                                        {"cnt", ChannelKind::Counter, 2},
                                        {"st", ChannelKind::Status, 32}}};

// Empty text, a sign, spaces, trailing characters or a value too large for unsigned all give none.
std::optional<unsigned> NumberOf(std::string_view text) {
    unsigned value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || text.empty())
        return std::nullopt;
    return value;
}

}  // namespace

std::string ChannelName(ChannelId channel) {
    const std::string number = std::to_string(channel.Index);
    switch (channel.Kind) {
        case ChannelKind::Analog:
            return "AIN" + number;
        case ChannelKind::Digital:
            return "DIN" + number;
        case ChannelKind::Counter:
            return "CNT" + number;
        case ChannelKind::Status: {
            const std::string_view label = StatusBitLabel(channel.Index);
            // A status bit labelled "---" gets no label; a label "PWR" on bit 4 would give "ST4
            // PWR".
            return "ST" + number + (label == "---" ? "" : " " + std::string(label));
        }
    }
    return number;
}

std::vector<ChannelId> AllChannels() {
    std::vector<ChannelId> all;
    for (const Group& group : kGroups)
        for (unsigned i = 0; i < group.Count; ++i)
            all.push_back({group.Kind, static_cast<std::uint8_t>(i)});
    return all;
}

std::optional<std::vector<ChannelId>> ParseChannelList(std::string_view text) {
    std::vector<ChannelId> chosen;
    for (bool more = true; more;) {
        const std::size_t comma = text.find(',');
        std::string item(text.substr(0, comma));
        // An empty item, as after a trailing comma, matches no prefix and rejects the whole list.
        more = comma != std::string_view::npos;
        if (more) text.remove_prefix(comma + 1);
        std::transform(item.begin(), item.end(), item.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        const auto group = std::find_if(kGroups.begin(), kGroups.end(), [&](const Group& g) {
            return item.rfind(g.Prefix, 0) == 0;
        });
        if (group == kGroups.end()) return std::nullopt;
        // Example: "ain0-5" leaves numbers "0-5", so AIN0 to AIN5; "ain5-3", a missing bound or a
        // number past the group's count fails.
        const std::string_view numbers = std::string_view(item).substr(group->Prefix.size());
        unsigned first = 0, last = group->Count - 1;
        if (!numbers.empty()) {
            const std::size_t dash = numbers.find('-');
            const auto from = NumberOf(numbers.substr(0, dash));
            const auto to =
                dash == std::string_view::npos ? from : NumberOf(numbers.substr(dash + 1));
            if (!from || !to || *from > *to || *to >= group->Count) return std::nullopt;
            first = *from;
            last = *to;
        }
        for (unsigned i = first; i <= last; ++i)
            chosen.push_back({group->Kind, static_cast<std::uint8_t>(i)});
    }
    if (chosen.empty()) return std::nullopt;
    // Rebuilt in AllChannels' order, so duplicates drop out: "din0,ain1,ain1" gives AIN1, DIN0.
    std::vector<ChannelId> ordered;
    for (const ChannelId& channel : AllChannels())
        if (std::find(chosen.begin(), chosen.end(), channel) != chosen.end())
            ordered.push_back(channel);
    return ordered;
}

ChannelInfo InfoOf(ChannelId channel, const std::array<std::uint8_t, kAnalogInputCount>& ranges) {
    ChannelInfo info;
    info.Id = channel;
    info.Name = ChannelName(channel);
    if (channel.Kind == ChannelKind::Analog) {
        // The modulo keeps the index inside the range array.
        const std::uint8_t range = ranges[channel.Index % kAnalogInputCount];
        info.Unit = std::string(RangeUnit(range));
        info.RangeText = RangeText(range);
    }
    // Digital inputs and status bits are 0/1 lanes; the log header names their unit "0/1".
    info.Lane = channel.Kind == ChannelKind::Digital || channel.Kind == ChannelKind::Status;
    return info;
}

}  // namespace zk
