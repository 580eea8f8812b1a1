#pragma once

// Benchmarks run in rounds, each measuring all of them, the order reversed
// every other round, so that a change of the machine's load strikes all
// alike. A ratio is taken within each round, between runs measured side by
// side, and the median of those is reported: on a busy machine single runs
// swing by a third, a ratio of neighbours much less.

#include <benchmark/benchmark.h>

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace zkbench {

struct Measured {
    const char* Name;
    void (*Function)(benchmark::State&);
};

class RoundKeeper;
// Registers `rounds` rounds of `order` as "<name>/round:<n>", runs them into
// `keeper`, then prints the headline of
// the ratios the program prints next. After benchmark::Initialize.
void RunRounds(int rounds, std::vector<Measured> order, RoundKeeper& keeper);

// The program's exit code: 1, and how many, when a run could not measure, so
// that the smoke tests in the test suite catch a benchmark that no longer works.
int ExitCode(const RoundKeeper& keeper);

// Takes "--rounds=N" out of the arguments (else `fallback`), and every
// argument that `own` takes (returns true for); the rest stay for the
// benchmark library.
int TakeRounds(int& argc, char** argv, int fallback,
               const std::function<bool(std::string_view)>& own = {});

double Median(std::vector<double> values);

// "median (lowest-highest)" of the ratios, "-" when there are none.
std::string RatioText(const std::vector<double>& ratios, int decimals);

enum class Measure {
    Rate,  // items per second
    Time,  // real time per iteration
};

// Keeps every run's rate and time by benchmark and round, and counts the runs
// that failed.
class RoundKeeper : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override;

    double MedianOf(const std::string& name, Measure measure) const;
    // `numerator` over `denominator` in every round that measured both.
    std::vector<double> RoundRatios(const std::string& numerator, const std::string& denominator,
                                    Measure measure) const;
    int Failed() const { return failed_; }

private:
    struct Sample {
        double Rate = 0;
        double Time = 0;
        double Of(Measure measure) const { return measure == Measure::Rate ? Rate : Time; }
    };
    std::map<std::string, std::map<int, Sample>> samples_;
    int failed_ = 0;
};

}  // namespace zkbench
