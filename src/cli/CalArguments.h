#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "cli/Options.h"
#include "core/TData.h"

namespace zk::cli {

// What the cal sub-commands read alike from their arguments.

// Numbers at the terminal are written with a point, as zkctl writes them
// everywhere; a comma is taken as well.
inline constexpr const char* kCalSeparator = ".";

// "AIN3", "ain3" or "3": the input, if there is one of that number.
std::optional<unsigned> CalInputOf(std::string text);
std::string CalRangeName(unsigned rangeCode);
// --records, else the settings file's, else the default folder.
std::string CalRecordsRoot(const CalOptions& options, const TData& data);

}  // namespace zk::cli
