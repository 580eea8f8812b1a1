/*
 * Implements watch. It repeatedly reads one kind of module value (analog inputs, digital inputs,
 * the status register or the counters) and prints each reading as a text line, a JSON line or a
 * CSV row. Each row carries the time since the loop started and the exchanges retried for that
 * reading. Each kind is a Watcher table of functions. WatchCommand picks one by name, connects,
 * reads the analog ranges once if the watcher needs them, and writes a CSV header. It then loops
 * through pause, read and print until the count is reached, a stop is asked for, or a read fails.
 */
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>

#include "cli/Commands.h"
#include "cli/Session.h"
#include "protocol/CommandSet.h"
#include "protocol/RangeCode.h"
#include "service/ModuleIo.h"

namespace zk::cli {
namespace {

using Ranges = std::array<std::uint8_t, kAnalogInputCount>;

// One reading of what is watched.
struct Reading {
    // Every watcher uses the same Reading, but its Read fills, and its printers use, only the
    // member for its own kind.
    AnalogReading Analog;
    std::uint32_t Bits = 0;  // DIN or the status register
    CounterReading Counters;
};

// What can be watched: how it is read, its CSV columns, and a reading as a
// text line, as JSON members (added to `members`) and as CSV fields.
// `ranges`: the analog inputs' range codes, read first when it needs them.
struct Watcher {
    std::string_view What;
    // When true, WatchCommand reads the range codes once before the loop. Otherwise ranges stay
    // zero and the watcher's functions ignore them.
    bool NeedsRanges;
    // A result that is not Ok ends the watch through FailService, unless a stop has been asked
    // for.
    ServiceResult (*Read)(ModuleLink& link, Reading& reading);
    std::vector<std::string> (*Columns)(const Ranges& ranges);
    std::string (*Text)(const Reading& reading, const Ranges& ranges);
    void (*Json)(const Reading& reading, const Ranges& ranges, Json& members);
    std::vector<std::string> (*Fields)(const Reading& reading, const Ranges& ranges);
};

std::string InputName(unsigned input) { return "AIN" + std::to_string(input); }

AnalogValue InUnit(const Reading& r, const Ranges& ranges, unsigned i) {
    // Converts the raw value, using the decimals the module reported and the input's range code.
    // The unit printed beside it comes from the same range code.
    return AnalogValueInUnit(r.Analog.Values[i], r.Analog.Decimals[i], ranges[i]);
}

// A value in its range's unit, with the decimals the module reported.
std::string AnalogText(const Reading& r, const Ranges& ranges, unsigned i) {
    const AnalogValue value = InUnit(r, ranges, i);
    char text[48];
    // The module's decimals set the printed precision. For example, 12.5 with 2 decimals prints as
    // "12.50".
    std::snprintf(text, sizeof text, "%.*f", int(value.Decimals), value.Value);
    return text;
}

const Watcher kAnalogInputs{
    "ain",
    true,
    [](ModuleLink& link, Reading& r) { return ReadAnalogInputs(link, r.Analog); },
    [](const Ranges& ranges) {
        std::vector<std::string> titles;
        for (unsigned i = 0; i < kAnalogInputCount; ++i)
            titles.push_back(InputName(i) + " [" + std::string(RangeUnit(ranges[i])) + "]");
        return titles;
    },
    [](const Reading& r, const Ranges& ranges) {
        std::string line;
        for (unsigned i = 0; i < kAnalogInputCount; ++i)
            line += (i > 0 ? " " : "") + InputName(i) + "=" + AnalogText(r, ranges, i) + " " +
                    std::string(RangeUnit(ranges[i]));
        return line;
    },
    [](const Reading& r, const Ranges& ranges, Json& members) {
        Json inputs = Json::array();
        for (unsigned i = 0; i < kAnalogInputCount; ++i)
            inputs.push_back({{"input", InputName(i)},
                              {"value", InUnit(r, ranges, i).Value},
                              {"unit", RangeUnit(ranges[i])}});
        members["inputs"] = inputs;
    },
    [](const Reading& r, const Ranges& ranges) {
        std::vector<std::string> fields;
        for (unsigned i = 0; i < kAnalogInputCount; ++i) fields.push_back(AnalogText(r, ranges, i));
        return fields;
    },
};

const Watcher kDigitalInputs{
    "din",
    false,
    [](ModuleLink& link, Reading& r) { return ReadDigitalInputs(link, r.Bits); },
    [](const Ranges&) { return std::vector<std::string>{"DIN"}; },
    [](const Reading& r, const Ranges&) { return "DIN " + MaskText(r.Bits); },
    [](const Reading& r, const Ranges&, Json& members) { members["din"] = MaskText(r.Bits); },
    [](const Reading& r, const Ranges&) { return std::vector<std::string>{MaskText(r.Bits)}; },
};

// Bits labelled "---" are left out of the CSV columns and fields. Text and JSON list every set
// bit, whatever its label.
bool IsLabelled(unsigned bit) { return StatusBitLabel(bit) != "---"; }
// Bit 0 is the least significant. For example, bits 0x5 has bits 0 and 2 set.
bool IsSet(std::uint32_t bits, unsigned bit) { return (bits >> bit & 1) != 0; }

const Watcher kStatusRegister{
    "status",
    false,
    [](ModuleLink& link, Reading& r) { return ReadStatusRegister(link, r.Bits); },
    [](const Ranges&) {
        std::vector<std::string> titles{"status"};
        // Columns and fields (below) walk the same labelled bits in the same order, so each CSV
        // header entry stays above its 0/1 field.
        for (unsigned bit = 0; bit < 32; ++bit)
            if (IsLabelled(bit)) titles.emplace_back(StatusBitLabel(bit));
        return titles;
    },
    [](const Reading& r, const Ranges&) {
        std::string line = "status " + MaskText(r.Bits);
        for (unsigned bit = 0; bit < 32; ++bit)
            if (IsSet(r.Bits, bit)) line += " " + std::string(StatusBitLabel(bit));
        return line;
    },
    [](const Reading& r, const Ranges&, Json& members) {
        Json set = Json::array();
        for (unsigned bit = 0; bit < 32; ++bit)
            if (IsSet(r.Bits, bit)) set.push_back(StatusBitLabel(bit));
        members["status"] = MaskText(r.Bits);
        members["bits"] = set;
    },
    [](const Reading& r, const Ranges&) {
        std::vector<std::string> fields{MaskText(r.Bits)};
        for (unsigned bit = 0; bit < 32; ++bit)
            if (IsLabelled(bit)) fields.push_back(IsSet(r.Bits, bit) ? "1" : "0");
        return fields;
    },
};

// Bit 0 of Running is CNT0 and bit 1 is CNT1.
bool Runs(const CounterReading& c, unsigned counter) { return (c.Running >> counter & 1) != 0; }

std::string CounterText(const CounterReading& c, unsigned counter) {
    // Only 0 and 1 are passed. Any other number would read Counter1.
    const std::uint32_t value = counter == 0 ? c.Counter0 : c.Counter1;
    return "CNT" + std::to_string(counter) + "=" + std::to_string(value) +
           (Runs(c, counter) ? " (běží)" : " (stojí)");
}

const Watcher kCounters{
    "cnt",
    false,
    [](ModuleLink& link, Reading& r) { return ReadCounters(link, r.Counters); },
    [](const Ranges&) {
        return std::vector<std::string>{"CNT0", "CNT1", "CNT0 běží", "CNT1 běží"};
    },
    [](const Reading& r, const Ranges&) {
        return CounterText(r.Counters, 0) + " " + CounterText(r.Counters, 1);
    },
    [](const Reading& r, const Ranges&, Json& members) {
        const CounterReading& c = r.Counters;
        members["CNT0"] = c.Counter0;
        members["CNT1"] = c.Counter1;
        members["running"] = {{"CNT0", Runs(c, 0)}, {"CNT1", Runs(c, 1)}};
    },
    [](const Reading& r, const Ranges&) {
        const CounterReading& c = r.Counters;
        return std::vector<std::string>{std::to_string(c.Counter0), std::to_string(c.Counter1),
                                        Runs(c, 0) ? "1" : "0", Runs(c, 1) ? "1" : "0"};
    },
};

// This order is both the lookup order and the order of the names WatchedNames returns.
const Watcher* const kWatchers[] = {&kAnalogInputs, &kDigitalInputs, &kStatusRegister, &kCounters};

// One reading, `ms` after the first, with the exchanges tried again for it.
void Print(Output& output, const Watcher& watcher, const Reading& reading, const Ranges& ranges,
           long long ms, unsigned retried) {
    switch (output.Form()) {
        case Format::AsJson: {
            // Each JSON line has timeMs, then the watcher's members, then retries.
            Json json = {{"timeMs", ms}};
            watcher.Json(reading, ranges, json);
            json["retries"] = retried;
            output.Line(json);
            break;
        }
        case Format::AsCsv: {
            // The time, the watcher's fields and the retries, in the same order as the header
            // WatchCommand writes (cas_ms, columns, opakování).
            std::vector<std::string> fields{std::to_string(ms)};
            for (std::string& field : watcher.Fields(reading, ranges))
                fields.push_back(std::move(field));
            fields.push_back(std::to_string(retried));
            output.CsvLine(fields);
            break;
        }
        case Format::AsText:
            output.Text() << watcher.Text(reading, ranges)
                          << (retried != 0 ? " (opakováno: " + std::to_string(retried) + ")" : "")
                          << "\n";
            break;
    }
    // Each reading is flushed at once, so a reader on a pipe sees it as it is taken.
    output.Flush();
}

}  // namespace

std::vector<std::string> WatchedNames() {
    std::vector<std::string> names;
    for (const Watcher* watcher : kWatchers) names.emplace_back(watcher->What);
    return names;
}

int WatchCommand(Session& session) {
    const Options& o = session.Options;
    const auto chosen = std::find_if(std::begin(kWatchers), std::end(kWatchers),
                                     [&o](const Watcher* w) { return w->What == o.Watched; });
    // An unknown name fails with a usage code before any connection is made.
    if (chosen == std::end(kWatchers))
        return session.Fail(kExitUsage, "nelze sledovat " + o.Watched);
    const Watcher& watcher = **chosen;
    if (const int code = session.Connect(); code != kExitOk) return code;
    Ranges ranges{};
    if (watcher.NeedsRanges)
        if (const int code =
                session.FailService(ReadAnalogRanges(session.Link(), ranges), "čtení rozsahů");
            code != kExitOk)
            return code;

    Output& output = session.Output;
    if (output.Form() == Format::AsCsv) {
        std::vector<std::string> titles{"cas_ms"};
        for (std::string& title : watcher.Columns(ranges)) titles.push_back(std::move(title));
        titles.emplace_back("opakování");
        output.CsvLine(titles);
        output.Flush();
    }
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    // Without Count the loop runs until a stop. With Count 3, readings are taken at 0, Interval
    // and 2×Interval. Count 0 connects and writes the CSV header but reads nothing.
    for (unsigned n = 0; !o.Count || n < *o.Count; ++n) {
        // There is no pause before the first reading. A stop during a pause ends the loop, and the
        // watch returns kExitOk.
        if (n > 0 && !session.Pause(std::chrono::milliseconds(o.Interval))) break;
        // The time is taken before the read, measured from start, which is set after connecting
        // and reading the ranges.
        const long long ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
        // The session's retry count is cumulative, so the difference after the read is this
        // reading's retries. For example, going from 4 to 6 prints 2.
        const unsigned retriesBefore = session.Retries();
        Reading reading;
        if (const ServiceResult result = watcher.Read(session.Link(), reading); !result.Ok()) {
            // Ctrl-C may end the wait for a reply: that is the end, not a failure.
            if (session.Stopping()) break;
            return session.FailService(result, "čtení");
        }
        Print(output, watcher, reading, ranges, ms, session.Retries() - retriesBefore);
    }
    output.Flush();
    // A stop, whether in a pause or during a read, ends the watch with kExitOk, not kExitStopped.
    return kExitOk;
}

}  // namespace zk::cli
