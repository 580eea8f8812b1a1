#include "cli/LogCommand.h"

#include <chrono>
#include <iostream>
#include <nlohmann/json.hpp>
#include <thread>

#include "cli/UsageTexts.h"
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
    void Accept(const SampleRow& row) override {
        for (const SampleCell& cell : row.Cells)
            if (!cell.Ok()) ++failed_;
    }
    std::uint64_t Failed() const { return failed_.load(); }

private:
    std::atomic<std::uint64_t> failed_{0};
};

int Fail(std::ostream& err, int code, const std::string& message) {
    err << "zkctl: " << message << "\n" << std::flush;
    return code;
}

}  // namespace

CLI::App* AddLogCommand(CLI::App& app, LogCommandOptions& o) {
    CLI::App* log = app.add_subcommand(
        "log",
        "zaznamenává průběh hodnot do souboru CSV až do --duration nebo Ctrl-C\n"
        "  (kanály: ain, din, cnt, st, jednotlivě ain3, din0-7, st4; odděleny čárkou)");
    log->fallthrough();
    log->group("Podpříkazy");
    log->option_defaults()->group("Volby");
    log->set_help_flag("-h,--help", "vypíše nápovědu k podpříkazu");
    log->add_option("kanály", o.channels, "kanály (ain)")->type_name("KANÁLY");
    log->add_option("-o,--output", o.file, "soubor CSV (s rotací základ jmen souborů)")
        ->required()
        ->type_name("SOUBOR");
    log->add_option("--period", o.periodMs, "perioda vzorkování v ms, 50-10000 (100)")
        ->check(NumberIn(50, 10000))
        ->type_name("MS");
    log->add_flag("--fastest", o.fastest, "vzorkuje, jak nejrychleji linka dovolí");
    log->add_option("--separator", o.separator,
                    "oddělovač: ; (desetinná čárka) nebo , (desetinná tečka)")
        ->check(OneOf({";", ","}))
        ->type_name("ZNAK");
    log->add_option("--rotate-size", o.rotateMb, "nový soubor po N MB")
        ->check(NumberIn(1, 1000000))
        ->type_name("MB");
    log->add_flag("--rotate-hourly", o.rotateHourly, "nový soubor každou celou hodinu (UTC)");
    log->add_option("--duration", o.durationS, "jak dlouho zaznamenávat, v sekundách")
        ->check(NumberIn(1, 100000000))
        ->type_name("S");
    log->add_flag("--force", o.force, "přepíše existující soubor (bez rotace)");
    return log;
}

std::string CheckLogOptions(const LogCommandOptions& options) {
    if (!ParseChannelList(options.channels))
        return "kanály \"" + options.channels +
               "\" neznám (ain, din, cnt, st, nebo jednotlivě ain3, din0-7, st4)";
    return {};
}

int RunLog(const LogCommandOptions& o, const TData& data, bool json, std::ostream& out,
           std::ostream& err, const StopFlag& stop) {
    TrendSettings settings;
    settings.Channels = *ParseChannelList(o.channels);
    settings.Period = std::chrono::milliseconds(o.periodMs);
    settings.Fastest = o.fastest;

    // The sampling thread works on its own copy of the connection.
    LineModuleLink link(CopyOfConnection(data), data.ModuleAddress);
    const bool analog =
        std::any_of(settings.Channels.begin(), settings.Channels.end(),
                    [](const ChannelId& c) { return c.Kind == ChannelKind::Analog; });
    if (analog)
        if (const ServiceResult ranges = ReadAnalogRanges(link, settings.Ranges); !ranges.Ok())
            return Fail(err, kExitNoReply, "čtení rozsahů: " + ranges.Text);

    LogOptions options;
    options.Path = o.file;
    options.Style.Separator = o.separator.front();
    options.RotateBytes = std::uint64_t(o.rotateMb) << 20;
    options.RotateHourly = o.rotateHourly;
    options.Replace = o.force;
    CsvTrendLog log(options, LogHeaderOf(data, settings.Channels, settings.Ranges));
    if (std::string error; !log.Start(error)) return Fail(err, kExitFile, error);
    if (!json) {
        out << "Záznam do " << PrintableText(log.CurrentFile()) << ": " << settings.Channels.size()
            << " kanálů, "
            << (o.fastest ? std::string("co nejrychleji")
                          : "perioda " + std::to_string(o.periodMs) + " ms")
            << (o.durationS ? ", " + std::to_string(*o.durationS) + " s"
                            : std::string(", do Ctrl-C"))
            << "\n"
            << std::flush;
    }

    FailureCount failures;
    TrendSampler sampler(link, settings, {&log, &failures});
    const auto until =
        o.durationS ? Clock::now() + std::chrono::seconds(*o.durationS) : Clock::time_point::max();
    sampler.Start();
    while (stop == 0 && Clock::now() < until && !log.Failure())
        std::this_thread::sleep_for(
            std::min<Clock::duration>(until - Clock::now(), std::chrono::milliseconds(20)));
    sampler.Stop();
    log.Stop();

    if (const auto failure = log.Failure()) return Fail(err, kExitFile, *failure);
    const std::vector<std::string> files = log.Files();
    if (json) {
        nlohmann::ordered_json result = {{"files", files},
                                         {"rows", log.RowsWritten()},
                                         {"failedSamples", failures.Failed()},
                                         {"skippedPeriods", sampler.SkippedPeriods()}};
        out << result.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << "\n";
    } else {
        out << "Zapsáno řádků: " << log.RowsWritten() << ", souborů: " << files.size()
            << ", nezdařených vzorků: " << failures.Failed()
            << ", vynechaných period: " << sampler.SkippedPeriods() << "\n";
    }
    out.flush();
    return kExitOk;
}

}  // namespace zk::cli
