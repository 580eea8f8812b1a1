// What a consumer reads from the gateway's payloads: values in their range's
// unit, a failure that carries no value, the UTC time to the millisecond.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "gate/MessageFormat.h"
#include "protocol/RangeCode.h"

namespace zk::gate {
namespace {

using nlohmann::json;

// 2026-01-05T10:11:12.345Z
const WallClock::time_point kTime =
    WallClock::time_point(std::chrono::milliseconds(1767607872345LL));

// UtcTimeText renders a wall-clock point as UTC with exactly three millisecond digits; seven
// milliseconds after the epoch is padded to ".007".
TEST(MessageFormat, TheTimeIsUtcWithMilliseconds) {
    EXPECT_EQ(UtcTimeText(kTime), "2026-01-05T10:11:12.345Z");
    EXPECT_EQ(UtcTimeText(WallClock::time_point(std::chrono::milliseconds(7))),
              "1970-01-01T00:00:00.007Z");
}

// AnalogValueInUnit takes the module's reading and its decimals; on the current ranges it turns
// amperes into milliamperes and gives up three decimals, so 0.019994 with 6 decimals becomes
// 19.994 mA shown with 3, while voltage ranges keep value and decimals.
TEST(MessageFormat, AnalogValuesInTheUnitOfTheirRange) {
    struct Case {
        double Reported;  // as the module reports it: V, or A on the current ranges
        unsigned Decimals;
        std::uint8_t Range;
        double Value;
        const char* Unit;
        unsigned ShownDecimals;
    };
    const Case cases[] = {
        {0.019994, 6, 6, 19.994, "mA", 3},  // +/- 25mA ss
        {0.004003, 6, 13, 4.003, "mA", 3},  // 20mA st
        {0.02, 2, 13, 20.0, "mA", 0},       // fewer than three places: none left
        {9.987, 4, 0, 9.987, "V", 4},      {-1.234567, 6, 1, -1.234567, "V", 6},
    };
    for (const Case& c : cases) {
        const AnalogValue value = AnalogValueInUnit(c.Reported, c.Decimals, c.Range);
        // The unit passed in comes from IsCurrentRange, so each case's expected unit also checks
        // that the range codes are classified the same way the value conversion assumes.
        const json payload = json::parse(
            AnalogPayload({0, "V pořádku", kTime}, value, IsCurrentRange(c.Range) ? "mA" : "V"));
        EXPECT_DOUBLE_EQ(payload["value"].get<double>(), c.Value) << c.Reported;
        EXPECT_EQ(payload["unit"], c.Unit);
        EXPECT_EQ(payload["decimals"], c.ShownDecimals);
        EXPECT_EQ(payload["code"], 0);
        EXPECT_EQ(payload["text"], "V pořádku");
        EXPECT_EQ(payload["time"], "2026-01-05T10:11:12.345Z");
    }
}

// A nonzero outcome code makes every payload kind publish a null value and leave out the keys
// derived from the value, whatever value is passed; code and text still come through.
TEST(MessageFormat, AFailedReadingCarriesTheFailureAndNoValue) {
    const Outcome failure{1, "Vypršel časový limit odpovědi", kTime};
    for (const std::string& text :
         {AnalogPayload(failure, {1.5, 3}, "V"), MaskPayload(failure, 0xFF),
          StatusPayload(failure, 0x30), CounterPayload(failure, 1000, true)}) {
        const json payload = json::parse(text);
        EXPECT_TRUE(payload["value"].is_null()) << text;
        EXPECT_EQ(payload["code"], 1) << text;
        EXPECT_EQ(payload["text"], "Vypršel časový limit odpovědi");
        for (const char* key : {"decimals", "hex", "bits", "running"})
            EXPECT_FALSE(payload.contains(key)) << text;
    }
}

// The status payload keeps the raw number, adds it as eight-digit uppercase hex, and lists the
// names of its set bits.
TEST(MessageFormat, TheStatusNamesItsSetBits) {
    const json payload = json::parse(StatusPayload({0, "V pořádku", kTime}, 0x80000032u));
    EXPECT_EQ(payload["value"], 0x80000032u);
    EXPECT_EQ(payload["hex"], "0x80000032");
    EXPECT_EQ(payload["bits"], json::array({"FN", "PWR", "RST"}));
}

// Module topics join the prefix, the gateway id, the given name and number, then the path; the
// command filter puts single-level wildcards in place of name and number.
TEST(MessageFormat, ModuleTopicsUnderTheGatewaysPrefix) {
    const Topics topics("plant/hall", "gw1");
    EXPECT_EQ(topics.Module("line1", 7, "ain/3"), "plant/hall/gw1/line1/7/ain/3");
    EXPECT_EQ(topics.Gateway("online"), "plant/hall/gw1/online");
    EXPECT_EQ(topics.CommandFilter(), "plant/hall/gw1/+/+/cmd/#");
}

}  // namespace
}  // namespace zk::gate
