/*
 * Shared argument readers for the cal sub-commands: the analog input number, a printable range
 * name and the folder that holds calibration records.
 */
#include "cli/CalArguments.h"

#include "protocol/CommandSet.h"
#include "protocol/NumberSyntax.h"
#include "protocol/RangeCode.h"
#include "service/CalibrationRecordFile.h"

namespace zk::cli {

std::optional<unsigned> CalInputOf(std::string text) {
    // Only the all-upper or all-lower prefix is stripped; "Ain3" stays as it is and then fails the
    // number parse.
    if (text.rfind("AIN", 0) == 0 || text.rfind("ain", 0) == 0) text = text.substr(3);
    const std::optional<unsigned> input = ParseWholeNumber<unsigned>(text, kDecimalDigits);
    // A parsed number must be below kAnalogInputCount, otherwise the result is empty just as for
    // text that is not a number.
    return input && *input < kAnalogInputCount ? input : std::nullopt;
}

std::string CalRangeName(unsigned rangeCode) {
    const RangeFacts* range = RangeFactsOf(rangeCode);
    // Unknown range codes print as "?" rather than failing.
    return range != nullptr ? std::string(range->Text) : "?";
}

std::string CalRecordsRoot(const CalOptions& options, const TData& data) {
    if (!options.RecordsFolder.empty()) return options.RecordsFolder;
    if (!data.Calibration.RecordsFolder.empty()) return data.Calibration.RecordsFolder;
    return DefaultRecordRoot();
}

}  // namespace zk::cli
