/*
 * Compares two module snapshots and lists, in a fixed order, what differs: model and version,
 * optionally the address and speed, each analog input's range, the digital channels' bits, then
 * every calibration block. Each value is first turned into display text, and a difference is
 * recorded only when the two texts differ. Gains are the one exception: they are compared by their
 * raw codes, so two gains that print alike can still be reported. Model and version texts come
 * from the module or a file, so they are escaped with PrintableText before being shown.
 */
#include "service/SnapshotCompare.h"

#include <cstdio>

#include "core/PrintableText.h"
#include "protocol/BaudCode.h"
#include "protocol/ConfigMap.h"

namespace zk {
namespace {

constexpr unsigned kDigitalChannels = 32;

// BaudOfCode returning 0 is taken as an unknown code, and the raw code is shown instead ("kód 7"),
// so an unknown code still reads differently from a known speed.
std::string SpeedText(std::uint8_t code) {
    const std::uint32_t baud = BaudOfCode(code);
    return baud != 0 ? std::to_string(baud) + " Bd" : "kód " + std::to_string(code);
}

// The gain is GainCode / GainDivisor to four decimals, with the first '.' swapped for the
// separator: 10001/10000 gives "1.0001", or "1,0001" with ",". A zero divisor gets a text with the
// codes instead of being divided by.
std::string GainText(const CalibrationBlock& block, const std::string& separator) {
    if (block.GainDivisor == 0) return "nedefinováno (" + std::to_string(block.GainCode) + "/0)";
    char text[32];
    std::snprintf(text, sizeof text, "%.4f", double(block.GainCode) / block.GainDivisor);
    std::string gain = text;
    if (const auto dot = gain.find('.'); dot != std::string::npos) gain.replace(dot, 1, separator);
    return gain;
}

// Two upper-case hex digits: 5 gives "0x05".
std::string ExponentText(std::uint8_t code) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", code);
    return text;
}

// Appended only when two different gains print the same at four decimals, so the reader can see
// why they are listed.
std::string CodesText(const CalibrationBlock& block) {
    return " (" + std::to_string(block.GainCode) + "/" + std::to_string(block.GainDivisor) + ")";
}

// Equal texts are dropped without a trace, so callers compare display texts, not raw values.
void Add(std::vector<Difference>& list, std::string what, std::string from, std::string to) {
    if (from != to) list.push_back({std::move(what), std::move(from), std::move(to)});
}

// Texts from a module or a file: compared as they are, shown escaped.
void AddOutsideText(std::vector<Difference>& list, std::string what, const std::string& from,
                    const std::string& to) {
    if (from != to) list.push_back({std::move(what), PrintableText(from), PrintableText(to)});
}

const char* YesNo(bool value) { return value ? "ano" : "ne"; }

// Each mask array holds the 32 channels in bytes of 8: channel c is byte c/8, bit c%8, so DIN11 is
// byte 1, bit 3. All DIN lines come first, then each DOUT's negation followed by its initial
// state.
void CompareDigital(std::vector<Difference>& list, const ModuleConfigImage& a,
                    const ModuleConfigImage& b) {
    for (unsigned c = 0; c < kDigitalChannels; ++c) {
        const unsigned g = c / 8, bit = c % 8;
        const auto on = [bit](std::uint8_t mask) { return (mask >> bit & 1) != 0; };
        Add(list, "DIN" + std::to_string(c) + " negace", YesNo(on(a.DinNegation[g])),
            YesNo(on(b.DinNegation[g])));
    }
    for (unsigned c = 0; c < kDigitalChannels; ++c) {
        const unsigned g = c / 8, bit = c % 8;
        const auto on = [bit](std::uint8_t mask) { return (mask >> bit & 1) != 0; };
        const std::string name = "DOUT" + std::to_string(c);
        Add(list, name + " negace", YesNo(on(a.DoutNegation[g])), YesNo(on(b.DoutNegation[g])));
        Add(list, name + " počáteční stav", on(a.DoutInitialState[g]) ? "1" : "0",
            on(b.DoutInitialState[g]) ? "1" : "0");
    }
}

void CompareBlock(std::vector<Difference>& list, unsigned input, unsigned range,
                  const CalibrationBytes& a, const CalibrationBytes& b,
                  const std::string& separator) {
    // Identical raw bytes cannot differ in any decoded field, so decoding is skipped.
    if (a == b) return;
    const CalibrationBlock from = DecodeCalibrationBlock(a);
    const CalibrationBlock to = DecodeCalibrationBlock(b);
    const std::string what =
        "kalibrace AIN" + std::to_string(input) + " " + RangeText(range) + ": ";
    Add(list, what + "offset", std::to_string(from.Offset), std::to_string(to.Offset));
    // Codes are compared rather than texts: 10001/10000 and 20002/20000 both print "1.0001", yet
    // they differ, so CodesText makes the difference visible.
    if (from.GainCode != to.GainCode || from.GainDivisor != to.GainDivisor) {
        std::string fromGain = GainText(from, separator), toGain = GainText(to, separator);
        if (fromGain == toGain) {
            fromGain += CodesText(from);
            toGain += CodesText(to);
        }
        list.push_back({what + "zesílení", fromGain, toGain});
    }
    Add(list, what + "exponent", ExponentText(from.ExponentCode), ExponentText(to.ExponentCode));
}

}  // namespace

// The list order follows the statements below, so callers and tests see the same order every time.
std::vector<Difference> CompareSnapshots(const ModuleSnapshot& from, const ModuleSnapshot& to,
                                         const CompareOptions& options) {
    std::vector<Difference> list;
    AddOutsideText(list, "model", ModelText(from.Identity), ModelText(to.Identity));
    AddOutsideText(list, "verze", VersionText(from.Identity), VersionText(to.Identity));
    // Off by default, because a module keeps its own address and speed.
    if (options.AddressAndSpeed) {
        Add(list, "adresa modulu", std::to_string(from.Config.Address),
            std::to_string(to.Config.Address));
        Add(list, "rychlost", SpeedText(from.Config.BaudCode), SpeedText(to.Config.BaudCode));
    }
    for (unsigned i = 0; i < kAnalogInputCount; ++i)
        Add(list, "AIN" + std::to_string(i) + " rozsah", RangeText(from.Config.InputRange[i]),
            RangeText(to.Config.InputRange[i]));
    CompareDigital(list, from.Config, to.Config);
    // Every range code of every input is compared, not only the range the input is set to.
    for (unsigned input = 0; input < kAnalogInputCount; ++input)
        for (unsigned range = 0; range < kRangeCodeCount; ++range)
            CompareBlock(list, input, range, from.Calibration[input][range],
                         to.Calibration[input][range], options.DecimalSeparator);
    return list;
}

}  // namespace zk
