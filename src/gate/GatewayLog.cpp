/*
 * Builds each log line in full before taking the lock and then writes and flushes it in one go, so
 * lines from different threads never interleave. Under the journal the line starts with the
 * level's number instead of a prefix word.
 */
#include "gate/GatewayLog.h"

#include <cstdlib>

namespace zk::gate {

GatewayLog::GatewayLog(std::ostream& out)
    : out_(out), journal_(std::getenv("JOURNAL_STREAM") != nullptr) {}

void GatewayLog::Write(Level level, const std::string& text) {
    std::string line;
    if (journal_) {
        // For example, Level::Error gives "<3>", which the journal reads as the line's priority;
        // the enum values are chosen to be those numbers.
        line = "<" + std::to_string(static_cast<int>(level)) + ">";
    } else {
        line = "zkgate: ";
        if (level == Level::Error) line += "chyba: ";
        if (level == Level::Warning) line += "varování: ";
    }
    line += text;
    line += '\n';
    std::lock_guard guard(lock_);
    out_ << line << std::flush;
}

}  // namespace zk::gate
