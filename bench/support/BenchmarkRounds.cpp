/*
 * Registers every benchmark once per round under "<name>/round:<n>" and runs them with RoundKeeper
 * as the reporter. RoundKeeper::ReportRuns parses each run's name back into the benchmark and its
 * round, the key that MedianOf and RoundRatios look up, so the summaries mean something only after
 * RunRounds returns. TakeRounds strips this code's own arguments before the benchmark library
 * parses argv.
 */
#include "BenchmarkRounds.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace zkbench {
namespace {

// `order` is a copy, so reversing it after each round leaves the caller's list alone: A B C, then
// C B A, then A B C again.
void RegisterRounds(int rounds, std::vector<Measured> order) {
    for (int round = 1; round <= rounds; ++round) {
        for (const Measured& measured : order)
            benchmark::RegisterBenchmark(
                (std::string(measured.Name) + "/round:" + std::to_string(round)).c_str(),
                measured.Function)
                ->UseRealTime();
        std::reverse(order.begin(), order.end());
    }
}

}  // namespace

void RunRounds(int rounds, std::vector<Measured> order, RoundKeeper& keeper) {
    RegisterRounds(rounds, std::move(order));
    benchmark::RunSpecifiedBenchmarks(&keeper);
    benchmark::Shutdown();
    std::printf(
        "\nMedians of %d rounds; ratios taken within each round, median (lowest-highest):\n",
        rounds);
}

int ExitCode(const RoundKeeper& keeper) {
    if (keeper.Failed() == 0) return 0;
    std::printf("%d run(s) failed\n", keeper.Failed());
    return 1;
}

// Compacts argv in place, keeping the program name at 0. "--rounds=abc" reads as 0 and is raised
// to 1, and a later --rounds wins.
int TakeRounds(int& argc, char** argv, int fallback,
               const std::function<bool(std::string_view)>& own) {
    int rounds = fallback;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument.starts_with("--rounds="))
            rounds = std::max(1, std::atoi(argv[i] + 9));
        else if (!own || !own(argument))
            argv[kept++] = argv[i];
    }
    argc = kept;
    return rounds;
}

// Sorts its own copy. Empty input gives 0, and an even count averages the middle pair: {4, 1, 3,
// 2} gives 2.5.
double Median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 != 0 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// Ratios {0.99, 0.97, 1.01} with 3 decimals give "0.990 (0.970-1.010)".
std::string RatioText(const std::vector<double>& ratios, int decimals) {
    if (ratios.empty()) return "-";
    const auto [low, high] = std::minmax_element(ratios.begin(), ratios.end());
    char text[64];
    std::snprintf(text, sizeof text, "%.*f (%.*f-%.*f)", decimals, Median(ratios), decimals, *low,
                  decimals, *high);
    return text;
}

void RoundKeeper::ReportRuns(const std::vector<Run>& runs) {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
        // Failed runs are counted for ExitCode and kept out of the samples.
        if (run.error_occurred) {
            ++failed_;
            continue;
        }
        // "JsonLinesExport/round:3" is filed under "JsonLinesExport", round 3. A name with no
        // colon after the slash goes to round 0, and a second run with the same name and round
        // overwrites the first.
        const std::string name = run.run_name.function_name;
        const auto slash = name.find('/');
        const auto colon = name.find(':', slash);
        const int round = colon == std::string::npos ? 0 : std::atoi(name.c_str() + colon + 1);
        Sample& sample = samples_[name.substr(0, slash)][round];
        const auto rate = run.counters.find("items_per_second");
        sample.Rate = rate == run.counters.end() ? 0 : rate->second.value;
        sample.Time = run.GetAdjustedRealTime();
    }
}

// Zero values, such as a run that reported no items_per_second, are left out rather than pulling
// the median down; an unknown name gives 0.
double RoundKeeper::MedianOf(const std::string& name, Measure measure) const {
    std::vector<double> values;
    if (const auto found = samples_.find(name); found != samples_.end())
        for (const auto& [round, sample] : found->second)
            if (sample.Of(measure) > 0) values.push_back(sample.Of(measure));
    return Median(values);
}

// Only rounds present under both names with positive values count: numerator 200 over denominator
// 100 in round 2 gives 2.0, and a round missing from either is skipped.
std::vector<double> RoundKeeper::RoundRatios(const std::string& numerator,
                                             const std::string& denominator,
                                             Measure measure) const {
    std::vector<double> ratios;
    const auto top = samples_.find(numerator);
    const auto bottom = samples_.find(denominator);
    if (top == samples_.end() || bottom == samples_.end()) return ratios;
    for (const auto& [round, sample] : top->second)
        if (const auto other = bottom->second.find(round); other != bottom->second.end() &&
                                                           sample.Of(measure) > 0 &&
                                                           other->second.Of(measure) > 0)
            ratios.push_back(sample.Of(measure) / other->second.Of(measure));
    return ratios;
}

}  // namespace zkbench
