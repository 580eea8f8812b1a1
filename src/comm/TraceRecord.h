#pragma once

#include <array>
#include <cstdint>

namespace zk {

// What a driver-layer call did.
enum class TraceOperation : std::uint8_t { Open, Configure, Exchange, Close };

// One driver-layer call as the trace keeps it: plain data of a fixed size, so
// that recording one allocates nothing. The texts are interned (InternText)
// and live as long as the process.
struct TraceRecord {
    std::uint64_t Sequence = 0;   // order of recording, from 0
    std::uint64_t SendUs = 0;     // monotonic, when the call began
    std::uint64_t ReceiveUs = 0;  // monotonic, when it returned
    const char* Line = "";        // interface and its parameters in short
    const char* Text = "";        // the text of Status
    const char* Caller = "";      // the window or tool that made the call
    std::uint32_t Status = 0;     // 0 success, else the code
    TraceOperation Operation = TraceOperation::Exchange;
    std::uint8_t Kind = 0;  // InterfaceKind
    std::uint8_t Address = 0;
    std::uint8_t Command = 0;
    std::uint8_t Parameter = 0;
    std::uint8_t RequestSize = 0;
    std::uint8_t ReplySize = 0;
    std::array<std::uint8_t, 12> Request{};  // the bytes the library was handed
    std::array<std::uint8_t, 5> Reply{};     // the reply's D1..D5 (none after a failure)

    std::uint64_t RoundTripUs() const { return ReceiveUs >= SendUs ? ReceiveUs - SendUs : 0; }
    bool Failed() const { return Status != 0; }
};

}  // namespace zk
