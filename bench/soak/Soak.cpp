// soak: exchanges through each of the seven driver libraries against an
// in-process module simulator with every fault on, each success checked
// against the simulator's own state. Prints, per library, the count of each
// status code and of wrong values; exits 1 when any value was wrong.
//
//   soak [--seconds N] [--library NAME]... [--seed N]
//
// --seconds is the whole run, shared equally by the libraries (default 28).

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "SoakRun.h"

namespace {

// Parses all of `text` as a T, or nothing: empty text, a value out of T's range, a minus sign for
// an unsigned T, or anything left over ("12x" stops at 'x') each give nullopt.
template <typename T>
std::optional<T> Number(std::string_view text) {
    T value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// Prints the problem and the usage line to stderr and returns 2, the same exit code main gives
// when a library could not start.
int Usage(const char* problem) {
    std::fprintf(stderr, "soak: %s\nUsage: soak [--seconds N] [--library NAME]... [--seed N]\n",
                 problem);
    return 2;
}

void Print(const zksoak::SoakResult& result) {
    std::printf(
        "%-8s %8llu exchanges, %llu wrong values, %llu refused writes seen, %llu late answers "
        "to a timed-out request taken for a later identical one\n",
        result.Library.c_str(), static_cast<unsigned long long>(result.Exchanges),
        static_cast<unsigned long long>(result.WrongValues),
        static_cast<unsigned long long>(result.RefusedWrites),
        static_cast<unsigned long long>(result.LateAnswers));
    // One line per status code, in ascending code order from the map; a code with no text gets a
    // blank column.
    for (const auto& [code, count] : result.ByStatus) {
        const auto text = result.StatusText.find(code);
        std::printf("    %3u %-45s %8llu\n", code,
                    text == result.StatusText.end() ? "" : text->second.c_str(),
                    static_cast<unsigned long long>(count));
    }
    for (const std::string& example : result.WrongExamples)
        std::printf("    WRONG %s\n", example.c_str());
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    unsigned seconds = 28;
    std::uint64_t seed = 1;
    std::vector<std::string> libraries;
    // Every option takes the next argument as its value, so options are read two at a time;
    // --library may repeat and adds one name each time.
    for (int i = 1; i < argc; ++i) {
        const std::string_view option = argv[i];
        if (i + 1 >= argc) return Usage("each option takes a value");
        const std::string_view value = argv[++i];
        if (option == "--seconds") {
            const auto n = Number<unsigned>(value);
            if (!n || *n == 0) return Usage("--seconds: a positive number");
            seconds = *n;
        } else if (option == "--seed") {
            const auto n = Number<std::uint64_t>(value);
            if (!n) return Usage("--seed: a number");
            seed = *n;
        } else if (option == "--library") {
            libraries.emplace_back(value);
        } else {
            return Usage("unknown option");
        }
    }

    std::vector<zke2e::Interface> chosen;
    // Without --library every soak interface runs; otherwise those whose library name equals a
    // given one, in the order of SoakInterfaces rather than of the command line.
    for (const zke2e::Interface& via : zksoak::SoakInterfaces())
        if (libraries.empty() || std::ranges::count(libraries, zksoak::LibraryOf(via)) > 0)
            chosen.push_back(via);
    // A name that matches no interface is refused rather than ignored; the comparison is exact, so
    // case counts.
    for (const std::string& name : libraries)
        if (std::ranges::none_of(chosen,
                                 [&](const auto& via) { return zksoak::LibraryOf(via) == name; }))
            return Usage("--library: ZKCOM, ZK9040, ZK9030, ZK9020, ZK9010, ZKMCOM or ZK9050U");

    zksoak::SoakSettings settings;
    settings.Seed = seed;
    // The whole time is split equally: 28 s over 7 libraries gives 4000 ms each, and 10 s over 3
    // gives 3333 ms. The 64-bit product keeps a large --seconds from wrapping.
    settings.Duration = std::chrono::milliseconds(std::uint64_t{seconds} * 1000 / chosen.size());
    std::uint64_t wrong = 0;
    bool setupFailed = false;
    // Each library has its own simulator session, and the libraries run one after another with the
    // same settings.
    for (const zke2e::Interface& via : chosen) {
        const zksoak::SoakResult result = zksoak::Soak(via, settings);
        if (!result.SetupError.empty()) {
            std::printf("%-8s could not start: %s\n", result.Library.c_str(),
                        result.SetupError.c_str());
            setupFailed = true;
            // A library that could not start is reported and skipped; the rest still run.
            continue;
        }
        Print(result);
        wrong += result.WrongValues;
    }
    std::printf("wrong values: %llu\n", static_cast<unsigned long long>(wrong));
    // Wrong values decide first (exit 1); only then does a failed start give 2, else 0.
    if (wrong != 0) return 1;
    return setupFailed ? 2 : 0;
}
