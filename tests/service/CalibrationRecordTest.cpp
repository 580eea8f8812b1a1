// The calibration record's logic without a module: the wait for a stable
// reading on a clock that moves only when slept on, the decision rule, the
// record's file and its hash, dates and test points, the drift table.
#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <fstream>
#include <sstream>

#include "TempFolder.h"
#include "core/NumberText.h"
#include "service/CalibrationDecision.h"
#include "service/CalibrationHistory.h"
#include "service/CalibrationRecordFile.h"
#include "service/StabilityWait.h"

namespace {

using namespace zk;

// Time passes only in SleepMs; each reading takes no time.
class FakeClock : public WaitClock {
public:
    // Reading the clock never moves it, so a wait only sees time pass through its own sleeps
    // between readings.
    std::uint64_t NowMs() override { return Now; }
    // The only place time moves: after five readings 200 ms apart the clock stands 800 ms on.
    void SleepMs(unsigned milliseconds) override { Now += milliseconds; }
    bool KeepGoing() override { return Going; }
    // Starts at 1000, so the tests take the time a wait used as Now - 1000.
    std::uint64_t Now = 1000;
    // Set to false to make KeepGoing ask the wait to stop.
    bool Going = true;
};

// Readings from a function of the time they are taken at.
ReadingSource Signal(FakeClock& clock, std::function<double(std::uint64_t elapsedMs)> value) {
    // Elapsed time is counted from when the source is made, so it is made just before the wait
    // that uses it.
    const std::uint64_t start = clock.Now;
    // The clock is captured by reference, so each reading sees the time the sleeps have reached,
    // and the clock must outlive the returned source.
    return [&clock, start, value](double& reading) {
        reading = value(clock.Now - start);
        // A default reply, which the wait treats as a successful exchange.
        return ModuleReply{};
    };
}

// The settings are taken here as readings in a row, band, interval in ms and time-out in ms.
TEST(StabilityWait, AConstantReadingIsStableAfterItsReadingsInARow) {
    FakeClock clock;
    const StabilityResult result = WaitForStableReading(
        Signal(clock, [](std::uint64_t) { return 4.997; }), {5, 0.004, 200, 10000}, clock);
    EXPECT_EQ(result.Outcome, StabilityOutcome::Stable);
    EXPECT_EQ(result.Count, 5u);
    EXPECT_EQ(result.Taken, 5u);
    EXPECT_DOUBLE_EQ(result.Mean, 4.997);
    // Five readings need only four 200 ms sleeps between them, with no sleep after the last one.
    EXPECT_EQ(clock.Now - 1000, 4u * 200);
}

TEST(StabilityWait, ANoisySignalTimesOutAsUnstable) {
    // +/- 5 mV of noise against a band of 4 mV: never five readings within it.
    FakeClock clock;
    unsigned n = 0;
    const ReadingSource noisy = [&n](double& reading) {
        // Alternates 5.005 and 4.995 V, a spread of 10 mV, so any two readings in a row already
        // break the 4 mV band.
        reading = 5.0 + (n++ % 2 == 0 ? 0.005 : -0.005);
        return ModuleReply{};
    };
    const StabilityResult result = WaitForStableReading(noisy, {5, 0.004, 200, 3000}, clock);
    EXPECT_EQ(result.Outcome, StabilityOutcome::Unstable);
    // Readings at 0, 200, ..., 3000 ms: the last one at the time-out.
    EXPECT_EQ(result.Taken, 16u);
    // The wait ends exactly at the time-out and does not sleep past it.
    EXPECT_EQ(clock.Now - 1000, 3000u);
    // Max and Min span the readings taken, here the two noise levels.
    EXPECT_NEAR(result.Max - result.Min, 0.010, 1e-12);
}

TEST(StabilityWait, ASettlingSignalCountsOnlyOnceItHasSettled) {
    // Settles from 0 towards 10 V with a time constant of 300 ms: within 4 mV
    // only after some 2.5 s.
    FakeClock clock;
    // With readings 100 ms apart, five in a row span 400 ms, and their spread is 10 x e^(-t/300) x
    // (1 - e^(-4/3)), about 7.36 x e^(-t/300) V; this falls to 4 mV only near t = 2.26 s.
    const StabilityResult result = WaitForStableReading(
        Signal(clock, [](std::uint64_t ms) { return 10.0 * (1 - std::exp(-double(ms) / 300)); }),
        {5, 0.004, 100, 10000}, clock);
    ASSERT_EQ(result.Outcome, StabilityOutcome::Stable);
    EXPECT_LE(result.Max - result.Min, 0.004);
    // The counted readings are the settled ones, near the 10 V end value.
    EXPECT_GT(result.Min, 9.98);
    // More than 2 s passed, so the early, still rising readings were not counted in the window.
    EXPECT_GT(clock.Now - 1000, 2000u);
}

TEST(StabilityWait, AFailedExchangeOrAStopEndsTheWait) {
    FakeClock clock;
    unsigned n = 0;
    const ReadingSource failing = [&n](double& reading) {
        reading = 1.0;
        ModuleReply reply;
        // The third exchange fails with a nonzero code; the readings are constant, so without that
        // failure the wait would be stable at the fifth.
        if (++n == 3) reply = {4, {}, "Modul neodpovídá."};
        return reply;
    };
    const StabilityResult failed = WaitForStableReading(failing, {5, 0.004, 50, 1000}, clock);
    EXPECT_EQ(failed.Outcome, StabilityOutcome::ExchangeFailed);
    // The failing reply is handed back whole, its text included.
    EXPECT_EQ(failed.Failure.Text, "Modul neodpovídá.");

    // The reading rises 1 V each time and is never stable, so only the stop or the 1000 ms
    // time-out can end the wait; Stopped shows the stop ended it.
    clock.Going = false;
    unsigned m = 0;
    const ReadingSource rising = [&m](double& reading) {
        reading = m++;
        return ModuleReply{};
    };
    EXPECT_EQ(WaitForStableReading(rising, {5, 0.004, 50, 1000}, clock).Outcome,
              StabilityOutcome::Stopped);
}

// One case of the decision rule: the range code picks the span, tolerance and guard band are in
// percent of span, and Error, ErrorPercent and Pass are the expected results.
struct JudgeCase {
    const char* Name;
    unsigned Range;
    double Tolerance, GuardBand;
    double Applied, Mean;
    double Error, ErrorPercent;
    bool Pass;
};

TEST(CalibrationDecision, ErrorsAgainstTheToleranceAndItsGuardBand) {
    // Spans: "+/- 10V ss" 20 V, "20mA st" 20 mA, "200mV st" 0.2 V.
    const JudgeCase cases[] = {
        {"within", 0, 0.1, 0, 5.0, 5.012, 0.012, 0.06, true},
        {"exactly at the tolerance", 0, 0.1, 0, -10.0, -10.02, -0.02, -0.1, true},
        {"one count beyond", 0, 0.1, 0, 10.0, 10.021, 0.021, 0.105, false},
        {"guard band takes the margin", 0, 0.1, 0.02, 10.0, 10.017, 0.017, 0.085, false},
        {"within the guard band's limit", 0, 0.1, 0.02, 10.0, 10.016, 0.016, 0.08, true},
        {"current", 13, 0.2, 0, 4.0, 3.962, -0.038, -0.19, true},
        {"small range", 12, 0.5, 0, 0.1, 0.1012, 0.0012, 0.6, false},
    };
    for (const JudgeCase& c : cases) {
        SCOPED_TRACE(c.Name);
        PointReading point;
        point.Applied = c.Applied;
        point.Mean = c.Mean;
        // JudgePoint sets Error = Mean - Applied and ErrorPercent = Error / span x 100: 10.021 -
        // 10.0 = 0.021 V is 0.105 % of 20 V, above 0.1 %, so it fails; a guard band of 0.02 lowers
        // the limit to 0.08 %, so 0.085 % fails and exactly 0.08 % passes.
        JudgePoint(point, *SpanOfRange(c.Range), {c.Tolerance, c.GuardBand});
        EXPECT_NEAR(point.Error, c.Error, 1e-12);
        EXPECT_NEAR(point.ErrorPercent, c.ErrorPercent, 1e-9);
        EXPECT_EQ(point.Pass, c.Pass);
    }
}

TEST(CalibrationDecision, TheRuleIsStatedWithItsLimitInTheRangesUnit) {
    CalibrationRecord record;
    record.RangeCode = 0;
    record.TolerancePercent = 0.1;
    // With no guard band the limit is 0.1 % of 20 V = 0.020 V, printed with the comma passed as
    // the decimal separator.
    EXPECT_EQ(DecisionRuleText(record, ","),
              "Jednoduché přijetí: bod vyhovuje, je-li |chyba| ≤ tolerance 0,1 % rozsahu "
              "(0,020 V).");
    record.GuardBandPercent = 0.025;
    // A guard band of 0.025 % lowers the limit to 0.075 %, which is 0.015 V on the 20 V span.
    EXPECT_EQ(DecisionRuleText(record, ","),
              "Přijetí s ochranným pásmem: bod vyhovuje, je-li |chyba| ≤ tolerance 0,1 % rozsahu "
              "− ochranné pásmo 0,025 % rozsahu = 0,075 % rozsahu (0,015 V).");
}

TEST(CalibrationRecordTexts, DatesTestPointsAndNumbers) {
    // Dates come back as yyyy-mm-dd; day.month.year is also accepted, with spaces around or
    // between its parts.
    EXPECT_EQ(ParseDateText("2026-03-31"), "2026-03-31");
    EXPECT_EQ(ParseDateText(" 1.2.2025 "), "2025-02-01");
    EXPECT_EQ(ParseDateText("29. 2. 2024"), "2024-02-29");
    // Refused: 29 February of a non-leap year, month 13, 31 April, slashes, empty text and a
    // two-digit year.
    for (const char* bad : {"29.2.2025", "2025-13-01", "31.4.2025", "2025/01/01", "", "1.1.25"})
        EXPECT_FALSE(ParseDateText(bad)) << bad;
    // Printed as day.month.year without leading zeros.
    EXPECT_EQ(CzechDateText("2026-03-01"), "1.3.2026");

    ReferenceInstrument reference;
    reference.CertificateDue = "2025-06-30";
    EXPECT_FALSE(ReferenceOverdueOn(reference, "2025-06-30"));  // valid through its last day
    EXPECT_TRUE(ReferenceOverdueOn(reference, "2025-07-01"));

    // Semicolons or spaces separate points, and a comma is a decimal separator, so 12,5 is one
    // point.
    EXPECT_EQ(ParsePointPercents("0; 25;50 ;75;100"), (std::vector<double>{0, 25, 50, 75, 100}));
    EXPECT_EQ(ParsePointPercents("10 90 12,5"), (std::vector<double>{10, 90, 12.5}));
    // Refused: nothing, a lone separator, a point above 100, a duplicate, a negative point and
    // text.
    for (const char* bad : {"", ";", "0;101", "50;50", "-1", "abc"})
        EXPECT_FALSE(ParsePointPercents(bad)) << bad;
    EXPECT_EQ(PointPercentsText({0, 12.5, 100}, ","), "0; 12,5; 100");

    // Comma and dot are both read as the decimal separator and surrounding spaces are trimmed, but
    // a trailing unit makes the text invalid.
    EXPECT_EQ(ParseDecimalText("-9,5"), -9.5);
    EXPECT_EQ(ParseDecimalText(" 9.5 "), 9.5);
    EXPECT_FALSE(ParseDecimalText("9.5 V"));
    // -0.0004 rounds to zero at three places and is printed without a minus sign.
    EXPECT_EQ(DecimalText(-0.0004, 3, ","), "0,000");

    // The range's span, its steps and the points on it.
    EXPECT_DOUBLE_EQ(SpanOfRange(0)->Span(), 20.0);
    // Range 0 runs from -10 to 10 V, so 25 % is -10 + 0.25 x 20 = -5 V; range 13 starts at 0, so
    // 25 % of its 20 is 5.
    EXPECT_DOUBLE_EQ(PointValue(*SpanOfRange(0), 25), -5.0);
    EXPECT_DOUBLE_EQ(PointValue(*SpanOfRange(13), 25), 5.0);
    EXPECT_EQ(RangeDecimals(0), 3u);
    EXPECT_EQ(RangeDecimals(3), 4u);
    EXPECT_EQ(RangeDecimals(13), 3u);
}

CalibrationRecord SampleRecord() {
    CalibrationRecord r;
    r.Module = {"ZK-4411  v.1.03", "ZK-4411", "1.03", 1, 9600, "COMx (COM1)", "A-17"};
    r.Input = 3;
    r.RangeCode = 0;
    r.PointPercents = {0, 50, 100};
    r.TolerancePercent = 0.1;
    r.Reference = {"Kalibrátor s.r.o.", "K-55",       "SN 4711",
                   "KL 12/2025",        "2026-05-31", "0,006 % + 0,1 mV"};
    r.Technician = "Jiří Dvořák";
    r.Ambient = "23 °C, 45 % RV";
    r.StartedUtc = "2025-11-03T08:00:00Z";
    r.FinishedUtc = "2025-11-03T08:09:30Z";
    const double errors[] = {-0.215, -0.015, 0.185};
    const double left[] = {0.001, 0.0, -0.001};
    for (int i = 0; i < 3; ++i) {
        PointReading p;
        p.Percent = r.PointPercents[i];
        // Points at 0, 50 and 100 % of -10..10 V are -10, 0 and 10 V.
        p.Nominal = p.Applied = -10.0 + 10.0 * i;
        p.Mean = p.Min = p.Max = RecordNumber(p.Applied + errors[i]);
        p.Count = 5;
        JudgePoint(p, *SpanOfRange(0), RuleOf(r));
        r.AsFound.push_back(p);
        // The same point is reused for as left: only its readings change, and JudgePoint computes
        // its decision again.
        p.Mean = p.Min = p.Max = RecordNumber(p.Applied + left[i]);
        JudgePoint(p, *SpanOfRange(0), RuleOf(r));
        r.AsLeft.push_back(p);
    }
    r.Adjustment = {true, "", -15.0, 9165.0, 9.0};
    r.ConstantsBefore = {0x00, 0x00, 0x10, 0x27, 0x10, 0x27, 0x83};
    r.ConstantsAfter = {0x0F, 0x00, 0xD8, 0x27, 0x10, 0x27, 0x83};
    return r;
}

TEST(CalibrationRecordFile, SavedAndLoadedTheRecordIsTheSame) {
    const CalibrationRecord record = SampleRecord();
    const LoadedRecord loaded = RecordFromJson(RecordToJson(record));
    ASSERT_TRUE(loaded.Valid()) << loaded.Error;
    // Every field of the record must come back equal after a save and a load.
    EXPECT_EQ(*loaded.Record, record);
    // 64 hex digits: the 32 bytes of a SHA-256 digest.
    EXPECT_EQ(loaded.Hash.size(), 64u);
    // The file states the decision and the bytes of the constants.
    const std::string text = RecordToJson(record);
    // The decision is written into the file as text.
    EXPECT_NE(text.find("\"text\": \"VYHOVUJE\""), std::string::npos);
    // The constants are written as space-separated two-digit hex bytes.
    EXPECT_NE(text.find("\"bytes\": \"0F 00 D8 27 10 27 83\""), std::string::npos);
}

TEST(CalibrationRecordFile, TheHashIsSha256) {
    // The standard's own test vector.
    EXPECT_EQ(Sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST(CalibrationRecordFile, EveryOneByteEditIsFlagged) {
    const std::string text = RecordToJson(SampleRecord());
    for (std::size_t i = 0; i < text.size(); ++i) {
        std::string edited = text;
        // One byte at a time is raised by one; the load must fail whether the edit breaks the
        // JSON, the record's content or only the hash, and it must give a reason.
        edited[i] = static_cast<char>(edited[i] + 1);
        const LoadedRecord loaded = RecordFromJson(edited);
        // ASSERT stops at the first byte that slips through and prints the edited file.
        ASSERT_FALSE(loaded.Valid()) << "byte " << i << " of\n" << edited;
        ASSERT_FALSE(loaded.Error.empty());
    }
}

TEST(CalibrationRecordFile, AnEditedReadingIsToldByItsHash) {
    // A reading changed by one digit, the file still a well-formed record.
    std::string text = RecordToJson(SampleRecord());
    // The first as-found mean: -10 V applied plus the -0.215 V error.
    const std::string reading = "\"mean\": -10.215";
    const std::size_t at = text.find(reading);
    ASSERT_NE(at, std::string::npos);
    // Its last digit 5 becomes 4, giving -10.214, still a valid number, so only the hash can tell.
    text[at + reading.size() - 1] = '4';
    const LoadedRecord loaded = RecordFromJson(text);
    // The record is still parsed and handed back; only HashMatches and the error mark it.
    ASSERT_TRUE(loaded.Record);
    EXPECT_FALSE(loaded.HashMatches);
    EXPECT_EQ(loaded.Error, "Kontrolní součet SHA-256 nesouhlasí: protokol byl po uložení změněn.");
}

TEST(CalibrationRecordFile, RecordsKeepTheirNamesInTheModulesFolder) {
    zktest::TempFolder folder;
    CalibrationRecord record = SampleRecord();
    std::string first, second, error;
    ASSERT_TRUE(SaveRecordInFolder(folder.Path(), record, first, error)) << error;
    ASSERT_TRUE(SaveRecordInFolder(folder.Path(), record, second, error)) << error;
    // The file name takes the input, the range and the finishing time 08:09:30 in UTC, inside a
    // folder named by the serial number.
    EXPECT_EQ(first,
              folder.Path() + "/vyrobni-cislo-A-17/protokol-AIN3-rozsah-0-20251103-080930.json");
    // A second save of the same record gets a -2 suffix and does not overwrite the first file.
    EXPECT_EQ(second,
              folder.Path() + "/vyrobni-cislo-A-17/protokol-AIN3-rozsah-0-20251103-080930-2.json");
    record.Module.SerialNumber.clear();
    // Without a serial number the folder is named by model and module address.
    EXPECT_EQ(ModuleRecordFolder(folder.Path(), record.Module),
              folder.Path() + "/ZK-4411-adresa-1");
    record.Module.SerialNumber = "../x/y";
    // Each slash in the serial number becomes an underscore, so the name stays one folder under
    // the root; the dots are kept.
    EXPECT_EQ(ModuleRecordFolder(folder.Path(), record.Module),
              folder.Path() + "/vyrobni-cislo-.._x_y");
}

TEST(CalibrationHistory, ThePreviousAsLeftStandsBesideThisAsFound) {
    zktest::TempFolder folder;
    CalibrationRecord earlier = SampleRecord();
    CalibrationRecord later = SampleRecord();
    // A year after the sample's own dates, so this record sorts after the earlier one.
    later.StartedUtc = "2026-11-02T08:00:00Z";
    later.FinishedUtc = "2026-11-02T08:10:00Z";
    later.AsFound[0].Error = 0.009;  // the input moved 8 mV at 0 % since it was left at +1 mV
    std::string path, error;
    // Saved in the order that does not sort by time.
    ASSERT_TRUE(SaveRecordInFolder(folder.Path(), later, path, error)) << error;
    ASSERT_TRUE(SaveRecordInFolder(folder.Path(), earlier, path, error)) << error;
    // A record edited after saving is left out, and said so.
    std::ofstream(folder.Path() + "/vyrobni-cislo-A-17/jiny.json") << "{\"format\": 1}";

    const ModuleHistory history =
        LoadModuleHistory(ModuleRecordFolder(folder.Path(), earlier.Module));
    ASSERT_EQ(history.Records.size(), 2u);
    EXPECT_EQ(history.Problems.size(), 1u);
    // Input 3 on range 0: two records of three points give six rows, the earlier record's points
    // first.
    const std::vector<DriftRow> rows = DriftTable(history, 3, 0);
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(rows[0].FinishedUtc, earlier.FinishedUtc);
    // The earliest record has no earlier as-left value to drift from.
    EXPECT_FALSE(rows[0].PreviousAsLeftError);
    EXPECT_EQ(rows[3].FinishedUtc, later.FinishedUtc);
    ASSERT_TRUE(rows[3].PreviousAsLeftError && rows[3].Drift);
    EXPECT_DOUBLE_EQ(*rows[3].PreviousAsLeftError, 0.001);
    EXPECT_DOUBLE_EQ(*rows[3].AsFoundError, 0.009);
    // Drift is this as-found error less the previous as-left error at the same point: 0.009 -
    // 0.001 = 0.008 V.
    EXPECT_NEAR(*rows[3].Drift, 0.008, 1e-12);
    // No record uses range 1, so there are no rows.
    EXPECT_TRUE(DriftTable(history, 3, 1).empty());
    // The fifth column holds the drift, printed with four decimals and the given separator.
    EXPECT_EQ(DriftRowTexts(rows[3], 0, ",")[4], "0,0080");
}

}  // namespace
