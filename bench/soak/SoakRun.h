#pragma once

// One library's soak: exchanges through the tool's driver layer and a real
// driver library to an in-process simulator with every fault on, each
// success checked against what the simulator holds.

#include <chrono>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "SimulatorSession.h"

namespace zksoak {

struct SoakResult {
    std::string Library;
    std::uint64_t Exchanges = 0;
    std::map<std::uint32_t, std::uint64_t> ByStatus;  // library code -> count
    std::map<std::uint32_t, std::string> StatusText;  // the library's text of each code
    std::uint64_t WrongValues = 0;
    std::uint64_t RefusedWrites = 0;  // acknowledged, not stored: the fault, seen
    std::uint64_t LateAnswers = 0;    // a timed-out request's answer, taken for a later one's
    std::vector<std::string> WrongExamples;  // the first few, for the report
    std::string SetupError;                  // the run could not start
};

struct SoakSettings {
    std::chrono::milliseconds Duration{4000};
    std::uint64_t Seed = 1;
};

// The seven libraries, one interface each (the LAN converter over IPv4).
const std::vector<zke2e::Interface>& SoakInterfaces();

std::string LibraryOf(const zke2e::Interface& via);

SoakResult Soak(const zke2e::Interface& via, const SoakSettings& settings);

}  // namespace zksoak
