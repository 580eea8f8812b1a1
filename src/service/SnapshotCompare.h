#pragma once

#include <string>
#include <vector>

#include "service/ModuleSnapshot.h"

namespace zk {

struct CompareOptions {
    // Address and speed count too (by default a module keeps its own).
    bool AddressAndSpeed = false;
    // Of the numbers shown (gains).
    std::string DecimalSeparator = ".";
};

// One difference, named by what it means: "AIN3 rozsah", "+/- 5V ss", "10V st";
// "kalibrace AIN0 +/- 10V ss: zesílení", "1.0001", "0.9998".
struct Difference {
    std::string What;
    std::string From;
    std::string To;

    // "AIN3 rozsah: +/- 5V ss → 10V st"; a name that holds its colon already
    // gets none more: "kalibrace AIN0 +/- 10V ss: zesílení 1.0001 → 0.9998".
    std::string Text() const {
        return What + (What.find(':') == std::string::npos ? ": " : " ") + From + " → " + To;
    }
    friend bool operator==(const Difference&, const Difference&) = default;
};

// What differs from `from` to `to`: model and version, the ranges, each
// digital channel's bits, each calibration block's offset, gain and exponent,
// and with the option the address and the speed. Empty when they agree.
std::vector<Difference> CompareSnapshots(const ModuleSnapshot& from, const ModuleSnapshot& to,
                                         const CompareOptions& options = {});

}  // namespace zk
