#pragma once

#include <cstdint>
#include <string>

namespace zk {

// How a field-service operation ended.
enum class ServiceError {
    None,
    Stopped,      // the technician stopped it
    NoReply,      // a read or identification exchange failed
    WriteFailed,  // a write exchange failed
    Mismatch,     // the byte read back differs from the one written
    WrongModel,   // the file does not fit the module: another model, a value it does not take
    File,         // a file cannot be read or written, or is damaged
};

struct ServiceResult {
    ServiceError Error = ServiceError::None;
    std::uint8_t Status = 0;  // the library's code of a failed exchange
    std::uint16_t Cell = 0;   // the cell of a failed exchange or mismatch
    std::string Text;         // what went wrong, in words (the library's text of an exchange)

    bool Ok() const { return Error == ServiceError::None; }
};

}  // namespace zk
