/*
 * Checks the text the CSV formatting functions produce. Covered are UTC timestamps with
 * milliseconds, a data row under both separator styles, the comment header with column titles, and
 * parsing of typed channel lists. One shared list of four channels (two analog, one digital, one
 * counter) feeds the row and header tests, so their columns line up.
 */
#include <gtest/gtest.h>

#include <string>

#include "trend/TrendCsv.h"

namespace {

using zk::ChannelId;
using zk::ChannelInfo;
using zk::ChannelKind;
using zk::CsvStyle;

std::vector<ChannelInfo> Channels() {
    std::array<std::uint8_t, zk::kAnalogInputCount> ranges{};
    // Only input 6 gets range code 13, shown as 20mA st with unit mA. Input 0 keeps code 0, shown
    // as +/- 10V ss with unit V.
    ranges[6] = 13;  // 20mA st
    return {zk::InfoOf({ChannelKind::Analog, 0}, ranges),
            zk::InfoOf({ChannelKind::Analog, 6}, ranges),
            zk::InfoOf({ChannelKind::Digital, 3}, ranges),
            zk::InfoOf({ChannelKind::Counter, 1}, ranges)};
}

// Times from `date -u -d @SECONDS`.
TEST(TrendCsvTest, TimesAreIsoUtcWithMilliseconds) {
    EXPECT_EQ(zk::IsoUtcText(0), "1970-01-01T00:00:00.000Z");
    // Nanoseconds are cut to milliseconds, so .123456789 becomes .123.
    EXPECT_EQ(zk::IsoUtcText(1'700'000'000'123'456'789), "2023-11-14T22:13:20.123Z");
    // The time is truncated, not rounded: .999999999 stays .999 and does not roll into the next
    // year.
    EXPECT_EQ(zk::IsoUtcText(1'798'761'599'999'999'999), "2026-12-31T23:59:59.999Z");
}

TEST(TrendCsvTest, AFailedSampleIsNeverAValue) {
    zk::SampleRow row;
    // The ms column is the monotonic time minus the start passed in: 5.25 s minus 5.0 s gives 250.
    row.MonotonicNs = 5'250'000'000;
    row.UtcNs = 1'700'000'000'123'456'789;
    // AIN0 is 1.5 with 4 decimals, AIN6 failed with status 4, DIN3 is 1, and CNT1 failed with
    // status 4.
    row.Cells = {{1.5, 0, 4}, {0, 4, 0}, {1, 0, 0}, {0, 4, 0}};
    row.FailureTexts[4] = "Modul neodpovídá; čas vypršel";
    // With ';' the value gets a decimal comma, and the failure text is quoted because it contains
    // ';'.
    EXPECT_EQ(zk::CsvRowText(row, 5'000'000'000, Channels(), CsvStyle{';'}),
              "2023-11-14T22:13:20.123Z;250;1,5000;0;;4;1;0;;4;\"4: Modul neodpovídá; čas "
              "vypršel\"\n");
    // With ',' the value gets a decimal point, and the same text needs no quotes because it holds
    // no comma.
    EXPECT_EQ(zk::CsvRowText(row, 5'000'000'000, Channels(), CsvStyle{','}),
              "2023-11-14T22:13:20.123Z,250,1.5000,0,,4,1,0,,4,4: Modul neodpovídá; čas vypršel\n");
}

TEST(TrendCsvTest, HeaderNamesTheModuleAndEachChannelsRangeAndUnit) {
    zk::LogHeader header;
    header.Identification = "ZK-4411 1.03";
    header.Model = "ZK-4411";
    header.Version = "1.03";
    header.Address = 5;
    header.Interface = "lan (127.0.0.1:5000)";
    header.Channels = Channels();
    EXPECT_EQ(zk::CsvHeaderText(header, CsvStyle{';'}),
              "# zksetup: průběh hodnot\n"
              "# modul;ZK-4411;verze;1.03;identifikace;ZK-4411 1.03\n"
              "# adresa;5;rozhraní;lan (127.0.0.1:5000)\n"
              "# kanál;AIN0;rozsah;+/- 10V ss;jednotka;V\n"
              "# kanál;AIN6;rozsah;20mA st;jednotka;mA\n"
              "# kanál;DIN3;jednotka;0/1\n"
              "# kanál;CNT1;jednotka;pulzy\n"
              "cas_utc;ms;AIN0 [V];AIN0 stav;AIN6 [mA];AIN6 stav;DIN3;DIN3 stav;CNT1;CNT1 stav;"
              "chyby\n");
}

TEST(TrendCsvTest, ChannelListsAsATechnicianTypesThem) {
    // Names may be any case. A range like 0-2 expands, a bare kind such as cnt expands to every
    // channel of that kind, and st4 becomes ST4 PWR.
    const auto list = zk::ParseChannelList("AIN0-2,din31,cnt,st4");
    ASSERT_TRUE(list);
    std::vector<std::string> names;
    for (const ChannelId& c : *list) names.push_back(zk::ChannelName(c));
    EXPECT_EQ(names, (std::vector<std::string>{"AIN0", "AIN1", "AIN2", "DIN31", "CNT0", "CNT1",
                                               "ST4 PWR"}));
    // A bare ain yields 12 inputs, so ain12 below is out of range.
    EXPECT_EQ(zk::ParseChannelList("ain")->size(), 12u);
    // Rejected inputs: empty, out of range, reversed range, unknown kind, trailing comma, a
    // counter past CNT1, a negative index, and an open-ended range.
    for (const char* bad : {"", "ain12", "ain3-1", "dout0", "ain0,", "cnt2", "st-1", "ain0-"})
        EXPECT_FALSE(zk::ParseChannelList(bad)) << bad;
}

}  // namespace
