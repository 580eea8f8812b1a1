#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <vector>

#include "Counters.h"
#include "Endpoint.h"
#include "SerialFramer.h"
#include "protocol/WireFormat.h"
#include "zksim/Simulator.h"

namespace zksim {

// A request off a paced line and when it was complete: its last character in
// (Modbus: and the silence after it).
struct PacedRequest {
    SerialRequest Request;
    SimClock::time_point Complete;
};

// The timing of a real serial line, played on a pseudo-terminal where a
// client's bytes arrive all at once (see PacedLine). Incoming bytes take one
// character time each from when they were read; they reach the framer only
// when their last bit would have. Outgoing bytes are handed out when their
// last bit would have left. Times are passed in, so that the line can be
// tested without waiting.
class LinePacer {
public:
    explicit LinePacer(const PacedLine& settings) : settings_(settings) {}

    // Bytes read off the line at `now`, `character` each.
    void Receive(std::span<const std::uint8_t> bytes, std::chrono::nanoseconds character,
                 SimClock::time_point now);
    // The requests complete by `now`, in order.
    std::vector<PacedRequest> TakeRequests(SimClock::time_point now);

    bool ParityBit() const { return settings_.ParityBit; }
    // The module's turnaround at `character` per character.
    std::chrono::nanoseconds Turnaround(std::chrono::nanoseconds character) const;
    // Puts a reply on the line from `start` on, or after what is still going out.
    void Send(std::span<const std::uint8_t> bytes, std::chrono::nanoseconds character,
              SimClock::time_point start);
    // What is due to go out by `now`; it goes out then.
    std::vector<std::uint8_t> TakeOutput(SimClock::time_point now);

    // When there is next something to do: a character in or out, a frame's
    // closing silence.
    std::optional<SimClock::time_point> NextDue() const;

private:
    struct Character {
        std::uint8_t Byte;
        SimClock::time_point Start;
        SimClock::time_point End;
    };
    // Far more than one frame: what comes beyond is lost, as in a UART's overrun.
    static constexpr std::size_t kMaxQueued = 4096;

    void Arrive(const Character& c, std::vector<PacedRequest>& complete);
    // The last moment anything was on the line before `start`, either way.
    SimClock::time_point QuietSince() const;
    std::chrono::nanoseconds Silence() const { return zkwire::FrameSilence(character_); }
    std::optional<SimClock::time_point> PartialDropDue() const;

    PacedLine settings_;
    std::chrono::nanoseconds character_{};  // of the bytes received last
    SerialFramer framer_;
    std::deque<Character> incoming_;
    SimClock::time_point receivedUntil_{};  // end of the last character read
    SimClock::time_point lastArrived_{};    // end of the last character framed
    bool frameBeganQuietly_ = true;         // the frame being framed began after a silence
    bool discarding_ = false;               // a frame that went on too long, until a silence
    std::optional<PacedRequest> held_;      // a Modbus request until its closing silence
    std::deque<Character> outgoing_;
    SimClock::time_point sentUntil_{};  // end of the last character handed out
};

}  // namespace zksim
