/*
 * Exercises the CSV trend log end to end on real files in a temporary folder. Every accepted row
 * must be on disk after Stop, and rows must also reach the disk while the log runs. An existing
 * file is kept unless Replace is set. Rotation by size or by hour splits the rows over new
 * timestamped files, each with its own header. A write failure, forced by a lowered process
 * file-size limit, stops the log with a reason while other sinks keep taking rows. Start must
 * succeed before rows are accepted, and Stop comes before files are checked for completeness.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "TempFolder.h"
#include "trend/CsvTrendLog.h"
#include "trend/TrendStore.h"

namespace {

using zk::CsvTrendLog;
using zk::LogOptions;
using zk::SampleRow;

// Three analog channels, all with range code zero. Each row built below carries three cells to
// match.
zk::LogHeader Header() {
    zk::LogHeader header;
    header.Model = "ZK-4411";
    header.Version = "1.03";
    header.Address = 1;
    header.Interface = "com (COM7, 9600 Bd)";
    std::array<std::uint8_t, zk::kAnalogInputCount> ranges{};
    for (std::uint8_t i = 0; i < 3; ++i)
        header.Channels.push_back(zk::InfoOf({zk::ChannelKind::Analog, i}, ranges));
    return header;
}

// Rows are 100 ms apart in both clocks. The default UTC start is 2023-11-14T22:13:20Z, so row 3
// reads .300.
SampleRow Row(std::int64_t n, std::int64_t utcStart = 1'700'000'000'000'000'000) {
    SampleRow row;
    row.MonotonicNs = 1'000'000'000 + n * 100'000'000;
    row.UtcNs = utcStart + n * 100'000'000;
    // A cell holds value, status and a count of decimals: 1.25 with 2 decimals prints as 1,25. The
    // third cell fails with status 4, so its value column stays empty and the text stored under 4
    // fills the last column.
    row.Cells = {{double(n), 0, 0}, {1.25, 0, 2}, {0, 4, 0}};
    row.FailureTexts[4] = "Modul neodpovídá";
    return row;
}

std::vector<std::string> Lines(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The data rows of a file: what follows the column titles.
std::vector<std::string> DataRows(const std::string& path) {
    std::vector<std::string> lines = Lines(path);
    // rfind at position 0 is a starts-with test for the column-title line.
    const auto titles = std::find_if(lines.begin(), lines.end(), [](const std::string& l) {
        return l.rfind("cas_utc", 0) == 0;
    });
    EXPECT_NE(titles, lines.end()) << path;
    // If the titles are missing, the test is marked failed but all lines are returned, so later
    // counts still print something.
    return titles == lines.end() ? lines : std::vector<std::string>(titles + 1, lines.end());
}

// Splits on ';' up to the zero-based field given and parses that field as an integer. Field 1 is
// the millisecond column.
std::int64_t FirstField(const std::string& row, std::size_t field) {
    std::istringstream in(row);
    std::string value;
    for (std::size_t i = 0; i <= field; ++i) std::getline(in, value, ';');
    return std::stoll(value);
}

TEST(CsvTrendLogTest, EveryRowIsInTheFileWhenItStops) {
    zktest::TempFolder folder;
    LogOptions options;
    options.Path = folder.Path() + "/log.csv";
    CsvTrendLog log(options, Header());
    std::string error;
    ASSERT_TRUE(log.Start(error)) << error;
    for (int n = 0; n < 2500; ++n) log.Accept(Row(n));
    log.Stop();
    const std::vector<std::string> rows = DataRows(options.Path);
    ASSERT_EQ(rows.size(), 2500u);
    // Row n shows n*100 ms, measured from the first row's monotonic time.
    for (std::size_t n = 0; n < rows.size(); ++n) EXPECT_EQ(FirstField(rows[n], 1), n * 100);
    // The columns are: UTC time, ms, first value and its status, 1,25 and its status, an empty
    // value with status 4, then the failure text.
    EXPECT_EQ(rows[3], "2023-11-14T22:13:20.300Z;300;3;0;1,25;0;;4;4: Modul neodpovídá");
    EXPECT_EQ(log.RowsWritten(), 2500u);
    // Without rotation the log uses only the configured path.
    EXPECT_EQ(log.Files(), std::vector<std::string>{options.Path});
}

TEST(CsvTrendLogTest, RowsReachTheDiskEverySecondWhileItRuns) {
    zktest::TempFolder folder;
    LogOptions options;
    options.Path = folder.Path() + "/log.csv";
    CsvTrendLog log(options, Header());
    std::string error;
    ASSERT_TRUE(log.Start(error)) << error;
    log.Accept(Row(0));
    log.Accept(Row(1));
    // The loop polls for up to 5 s without calling Stop, so it passes only if the log writes rows
    // on its own while running.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (DataRows(options.Path).size() < 2 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(DataRows(options.Path).size(), 2u);
}

TEST(CsvTrendLogTest, AnExistingFileIsNeverReplacedUnasked) {
    zktest::TempFolder folder;
    const std::string path = folder.Path() + "/log.csv";
    std::ofstream(path) << "keep me\n";
    LogOptions options;
    options.Path = path;
    std::string error;
    {
        // The scope destroys this log before the file is read back.
        CsvTrendLog log(options, Header());
        EXPECT_FALSE(log.Start(error));
        // The refusal must say the file already exists, in the log's own wording.
        EXPECT_NE(error.find("už existuje"), std::string::npos) << error;
    }
    EXPECT_EQ(Lines(path), std::vector<std::string>{"keep me"});
    // With Replace set, the same path is accepted and ends up holding a header and one row.
    options.Replace = true;
    CsvTrendLog log(options, Header());
    ASSERT_TRUE(log.Start(error)) << error;
    log.Accept(Row(0));
    log.Stop();
    EXPECT_EQ(DataRows(path).size(), 1u);
}

// Each file gets its own name, its header, and no more than the limit; no
// row is lost or written twice between files.
TEST(CsvTrendLogTest, RotationBySizeSplitsTheRowsOverFilesWithTheirOwnHeaders) {
    zktest::TempFolder folder;
    LogOptions options;
    options.Path = folder.Path() + "/zaznam.csv";
    // With a 4000-byte limit, 500 rows need more than five files, and each file counts its own
    // header against the limit.
    options.RotateBytes = 4000;
    CsvTrendLog log(options, Header());
    std::string error;
    ASSERT_TRUE(log.Start(error)) << error;
    for (int n = 0; n < 500; ++n) log.Accept(Row(n));
    log.Stop();

    // The running counter assumes Files lists the files in writing order, so the ms values
    // continue 0, 100, 200 and so on across file boundaries.
    const std::vector<std::string> files = log.Files();
    ASSERT_GT(files.size(), 5u);
    std::int64_t expected = 0;
    for (const std::string& file : files) {
        EXPECT_LE(std::filesystem::file_size(file), 4000u) << file;
        EXPECT_EQ(std::filesystem::path(file).parent_path(), folder.Path());
        EXPECT_EQ(std::filesystem::path(file).extension(), ".csv");
        // The file name is the base name, a compact UTC timestamp to the second, and an optional
        // numeric suffix.
        EXPECT_TRUE(std::regex_match(std::filesystem::path(file).filename().string(),
                                     std::regex(R"(zaznam-\d{8}T\d{6}Z(-\d+)?\.csv)")))
            << file;
        EXPECT_EQ(Lines(file).front(), "# zksetup: průběh hodnot");
        for (const std::string& row : DataRows(file))
            EXPECT_EQ(FirstField(row, 1), 100 * expected++);
    }
    EXPECT_EQ(expected, 500);
    // With rotation, the plain configured path itself is never created.
    EXPECT_FALSE(std::filesystem::exists(options.Path));
}

TEST(CsvTrendLogTest, RotationByHourStartsAFileAtEachFullHour) {
    zktest::TempFolder folder;
    LogOptions options;
    options.Path = folder.Path() + "/zaznam.csv";
    options.RotateHourly = true;
    CsvTrendLog log(options, Header());
    std::string error;
    ASSERT_TRUE(log.Start(error)) << error;
    // 12:59:58.000 to 13:00:01.900 UTC
    const std::int64_t start = 1'798'894'798'000'000'000;
    for (int n = 0; n < 40; ++n) log.Accept(Row(n, start));
    log.Stop();
    const std::vector<std::string> files = log.Files();
    // The file opened at the start, then one for 12:59 and one for 13:00.
    ASSERT_GE(files.size(), 2u);
    // Only the last two files are compared. Any earlier file is the one opened at Start.
    const std::vector<std::string> before = DataRows(files[files.size() - 2]);
    const std::vector<std::string> after = DataRows(files.back());
    ASSERT_EQ(before.size(), 20u);
    ASSERT_EQ(after.size(), 20u);
    // The first 24 characters are the ISO timestamp, including the Z.
    EXPECT_EQ(before.back().substr(0, 24), "2027-01-02T12:59:59.900Z");
    EXPECT_EQ(after.front().substr(0, 24), "2027-01-02T13:00:00.000Z");
    EXPECT_NE(files.back().find("20270102T130000Z"), std::string::npos) << files.back();
}

// The process may write files of a few kilobytes only; the limit holds for
// the scope.
class FileSizeLimit {
public:
    // The current limits are saved and only the soft limit is changed, so the destructor can
    // restore them exactly.
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved_);
        rlimit limit = saved_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    // Restoring on scope exit keeps the limit from reaching later code in the process.
    ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &saved_); }

private:
    rlimit saved_{};
};

// A write that fails stops the log with the reason; the rows go on to
// every other sink, and the file keeps what was written before.
TEST(CsvTrendLogTest, AFailedWriteStopsTheLogAndSaysWhyWhileRowsGoOn) {
    zktest::TempFolder folder;
    LogOptions options;
    options.Path = folder.Path() + "/plny.csv";
    CsvTrendLog log(options, Header());
    // The store is a second sink fed the same rows, showing that rows keep flowing after the file
    // fails.
    zk::TrendStore store(3);
    std::string error;
    {
        // The limit ends with this scope, so the checks and Stop below run unrestricted.
        const FileSizeLimit limit(3000);
        ASSERT_TRUE(log.Start(error)) << error;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // The loop runs until the log reports a failure or 10 s pass. The 2 ms pauses give the
        // writer time to hit the limit.
        for (int n = 0; !log.Failure() && std::chrono::steady_clock::now() < until; ++n) {
            log.Accept(Row(n));
            store.Append(Row(n));
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    ASSERT_TRUE(log.Failure());
    // The reason must name the file and say the log was stopped.
    EXPECT_NE(log.Failure()->find("plny.csv"), std::string::npos) << *log.Failure();
    EXPECT_NE(log.Failure()->find("zastaven"), std::string::npos) << *log.Failure();
    EXPECT_FALSE(log.Writing());
    const std::uint64_t kept = store.RowsAppended();
    // After the failure, Accept still takes a row, and the store goes on counting rows.
    log.Accept(Row(100000));
    store.Append(Row(100000));
    EXPECT_EQ(store.RowsAppended(), kept + 1);
    log.Stop();
    // The file stays within the limit and holds exactly the rows the log reports as written.
    EXPECT_LE(std::filesystem::file_size(options.Path), 3000u);
    EXPECT_EQ(DataRows(options.Path).size(), log.RowsWritten());
}

}  // namespace
