/*
 * Sets up the process-wide trace from two environment variables: the ring's record count and an
 * optional file to append to. The ring is started whatever happens, and anything that could not be
 * done is reported through `problem` instead of stopping the trace.
 */
#include "trace/ProgramTrace.h"

#include <cstdlib>

#include "comm/ProcessTrace.h"
#include "core/NumberText.h"

namespace zk {
namespace {

// A null name, an unset variable or an empty value all count as absent.
const char* Variable(const char* name) {
    const char* value = name != nullptr ? std::getenv(name) : nullptr;
    return value != nullptr && *value != '\0' ? value : nullptr;
}

}  // namespace

ProgramTrace::ProgramTrace(const char* fileVariable, const char* recordsVariable,
                           std::string& problem) {
    std::size_t capacity = kDefaultTraceCapacity;
    if (const char* records = Variable(recordsVariable)) {
        const auto n = ParseInteger(records);
        // A count that does not parse or is not positive leaves the default capacity and is only
        // reported.
        if (n && *n > 0)
            capacity = static_cast<std::size_t>(*n);
        else
            problem = std::string(recordsVariable) + ": počet záznamů musí být kladné celé číslo";
    }
    StartTrace(capacity);
    if (const char* file = Variable(fileVariable)) {
        writer_ = std::make_unique<TraceFileWriter>();
        std::string reason;
        if (writer_->Start(*ProcessTraceRing(), file, reason)) {
            file_ = file;
        } else {
            // On failure the writer is dropped, so File() stays empty and the destructor has
            // nothing to stop.
            writer_.reset();
            problem = std::string(fileVariable) + ": " + reason;
        }
    }
}

ProgramTrace::~ProgramTrace() {
    // Stop writes whatever records remain before the file closes.
    if (writer_) writer_->Stop();
}

}  // namespace zk
