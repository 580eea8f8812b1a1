/*
 * Runs the log command. A background TrendSampler samples the chosen channels and writes each row
 * to a CSV log, with rotation by size or by hour, while the command's thread only waits for the
 * end. Each row goes to two sinks, the CsvTrendLog and a FailureCount, so the summary can give
 * rows written, failed samples and skipped periods. The sampler is stopped before the log, and a
 * log failure then becomes the exit code.
 */
#include <algorithm>
#include <atomic>
#include <chrono>
#include <optional>
#include <ostream>
#include <thread>

#include "cli/Commands.h"
#include "cli/Session.h"
#include "comm/ArbitratedExchange.h"
#include "core/PrintableText.h"
#include "core/TData.h"
#include "service/ModuleIo.h"
#include "trend/CsvTrendLog.h"
#include "trend/LogHeaderOf.h"
#include "trend/TrendSampler.h"

namespace zk::cli {
namespace {

using Clock = std::chrono::steady_clock;

// Counts the failed samples on the sampling thread.
class FailureCount : public SampleSink {
public:
    // Every cell whose Ok() is false counts once, so one row can add several failures.
    void Accept(const SampleRow& row) override {
        for (const SampleCell& cell : row.Cells)
            if (!cell.Ok()) ++failed_;
    }
    std::uint64_t Failed() const { return failed_.load(); }

private:
    // Atomic because Accept runs on the sampling thread, while Failed is read from the command's
    // thread.
    std::atomic<std::uint64_t> failed_{0};
};

}  // namespace

// The trend's sampling into the CSV file until --duration has passed, Ctrl-C
// or a write fails: every sampled row is in the file and the file is closed
// when it returns.
int LogCommand(Session& session) {
    const Options& o = session.Options;
    // An unknown channel list fails before any connection is made.
    const std::optional<std::vector<ChannelId>> channels = ParseChannelList(o.Channels);
    if (!channels)
        return session.Fail(kExitUsage, "kanály \"" + o.Channels +
                                            "\" neznám (ain, din, cnt, st, nebo jednotlivě "
                                            "ain3, din0-7, st4)");
    if (const int code = session.Connect(); code != kExitOk) return code;
    const TData& data = session.Data;
    const bool json = o.Json;
    std::ostream& out = session.Output.Text();

    TrendSettings settings;
    settings.Channels = *channels;
    settings.Period = std::chrono::milliseconds(o.PeriodMs);
    settings.Fastest = o.Fastest;

    // The sampling thread works on its own copy of the connection.
    LineModuleLink link(CopyOfConnection(data), data.ModuleAddress);
    const bool analog =
        std::any_of(settings.Channels.begin(), settings.Channels.end(),
                    [](const ChannelId& c) { return c.Kind == ChannelKind::Analog; });
    // Ranges are read only when an analog channel is sampled; they feed both the CSV header and
    // the sampler's settings.
    if (analog)
        if (const ServiceResult ranges = ReadAnalogRanges(link, settings.Ranges); !ranges.Ok())
            return session.Fail(kExitNoReply, "čtení rozsahů: " + ranges.Text);

    LogOptions options;
    options.Path = o.LogFile;
    // Only the first character of the separator option is used.
    options.Style.Separator = o.Separator.front();
    // Converts megabytes to bytes: RotateMb 5 gives 5 << 20 = 5242880 bytes.
    options.RotateBytes = std::uint64_t(o.RotateMb) << 20;
    options.RotateHourly = o.RotateHourly;
    options.Replace = o.Force;
    CsvTrendLog log(options, LogHeaderOf(data, settings.Channels, settings.Ranges));
    if (std::string error; !log.Start(error)) return session.Fail(kExitFile, error);
    if (!json) {
        out << "Záznam do " << PrintableText(log.CurrentFile()) << ": " << settings.Channels.size()
            << " kanálů, "
            << (o.Fastest ? std::string("co nejrychleji")
                          : "perioda " + std::to_string(o.PeriodMs) + " ms")
            << (o.DurationS ? ", " + std::to_string(*o.DurationS) + " s"
                            : std::string(", do Ctrl-C"))
            << "\n"
            << std::flush;
    }

    FailureCount failures;
    TrendSampler sampler(link, settings, {&log, &failures});
    // Without a duration, the end time is the clock's maximum, so only Ctrl-C or a write failure
    // ends the loop.
    const auto until =
        o.DurationS ? Clock::now() + std::chrono::seconds(*o.DurationS) : Clock::time_point::max();
    sampler.Start();
    // Wakes at least every 20 ms, and sleeps less when the end time is nearer, so the duration is
    // not overshot by a whole step.
    while (!session.Stopping() && Clock::now() < until && !log.Failure())
        std::this_thread::sleep_for(
            std::min<Clock::duration>(until - Clock::now(), std::chrono::milliseconds(20)));
    // The sampler stops first and the log second, so the log closes only after sampling has ended.
    sampler.Stop();
    log.Stop();

    // A write failure is the exit code even when rows were already written.
    if (const auto failure = log.Failure()) return session.Fail(kExitFile, *failure);
    const std::vector<std::string> files = log.Files();
    if (json) {
        const Json result = {{"files", files},
                             {"rows", log.RowsWritten()},
                             {"failedSamples", failures.Failed()},
                             {"skippedPeriods", sampler.SkippedPeriods()}};
        // In JSON mode this summary is the only output; the start line above was skipped.
        session.Output.Document(result);
    } else {
        out << "Zapsáno řádků: " << log.RowsWritten() << ", souborů: " << files.size()
            << ", nezdařených vzorků: " << failures.Failed()
            << ", vynechaných period: " << sampler.SkippedPeriods() << "\n";
    }
    out.flush();
    return kExitOk;
}

}  // namespace zk::cli
