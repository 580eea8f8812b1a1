#pragma once

#include <string>
#include <string_view>

namespace zk {

// An analog value as a field shows it: fixed point with `decimals` places,
// at most five significant digits (further places print as 0; values of
// 10^5 or more print in full), a minus sign for negative values, at least
// one digit before `separator`.
std::string FormatAinNumber(double value, unsigned decimals, std::string_view separator);

// FormatAinNumber, one blank and the unit. A value in "mA" arrives in A: it
// is shown times 1000 with three places fewer; one reported with fewer than
// three places is shown without places.
std::string FormatAinValue(double value, unsigned decimals, std::string_view unit,
                           std::string_view separator);

}  // namespace zk
