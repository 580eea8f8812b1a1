/*
 * Models a serial line's timing with two queues of timed characters. Receive schedules incoming
 * bytes back to back from when they were read. TakeRequests feeds each byte to the framer once its
 * end has passed and holds a Modbus request until its closing silence passes with no new
 * character. Send and TakeOutput do the same for outgoing bytes. NextDue is the earliest time
 * either queue, a held request or a stale partial frame needs attention.
 */
#include "LinePacer.h"

#include <algorithm>

namespace zksim {

void LinePacer::Receive(std::span<const std::uint8_t> bytes, std::chrono::nanoseconds character,
                        SimClock::time_point now) {
    character_ = character;
    for (const std::uint8_t byte : bytes) {
        // Bytes beyond kMaxQueued are dropped, together with the rest of that read.
        if (incoming_.size() >= kMaxQueued) return;
        // A byte starts at `now` or when the previous one ends, whichever is later. Example: three
        // bytes read together at t, 100 us each, end at t+100, t+200 and t+300 us.
        const auto start = std::max(now, receivedUntil_);
        receivedUntil_ = start + character;
        incoming_.push_back({byte, start, receivedUntil_});
    }
}

SimClock::time_point LinePacer::QuietSince() const {
    // The line counts as quiet from the later of the last framed character's end and the end of
    // the last outgoing character, queued or handed out.
    const auto sending = outgoing_.empty() ? sentUntil_ : outgoing_.back().End;
    return std::max(lastArrived_, sending);
}

void LinePacer::Arrive(const Character& c, std::vector<PacedRequest>& complete) {
    // Measured from the end of the previous framed character to this one's start.
    const bool afterSilence = c.Start - lastArrived_ >= Silence();
    if (held_) {
        // A character before the closing silence: the frame did not end there.
        if (c.Start < held_->Complete)
            discarding_ = true;
        else
            complete.push_back(*held_);
        held_.reset();
    }
    // While discarding, characters are swallowed until one follows a silence and starts a fresh
    // frame.
    if (discarding_ && !afterSilence) {
        lastArrived_ = c.End;
        return;
    }
    discarding_ = false;
    if (framer_.HasPartial() && afterSilence) framer_.Silence();
    // Decided at a frame's first character: a Modbus frame that did not begin after silence in
    // both directions yields no request.
    if (!framer_.HasPartial()) frameBeganQuietly_ = c.Start - QuietSince() >= Silence();
    lastArrived_ = c.End;
    framer_.Feed(std::span(&c.Byte, 1));
    while (const auto request = framer_.Next()) {
        // A non-Modbus request is complete at its last character; a Modbus one is held until its
        // closing silence has passed.
        if (!request->Modbus)
            complete.push_back({*request, c.End});
        else if (frameBeganQuietly_)
            held_ = PacedRequest{*request, c.End + Silence()};
    }
}

std::vector<PacedRequest> LinePacer::TakeRequests(SimClock::time_point now) {
    std::vector<PacedRequest> complete;
    while (!incoming_.empty() && incoming_.front().End <= now) {
        Arrive(incoming_.front(), complete);
        incoming_.pop_front();
    }
    // The held request is released once its silence has passed and no queued character starts
    // within that silence.
    if (held_ && held_->Complete <= now &&
        (incoming_.empty() || incoming_.front().Start >= held_->Complete)) {
        complete.push_back(*held_);
        held_.reset();
    }
    // A partial frame with no input behind it is ended by a silence once a silence has passed
    // since its last character.
    if (const auto due = PartialDropDue(); due && *due <= now) framer_.Silence();
    return complete;
}

std::optional<SimClock::time_point> LinePacer::PartialDropDue() const {
    if (!framer_.HasPartial() || !incoming_.empty()) return std::nullopt;
    return lastArrived_ + Silence();
}

std::chrono::nanoseconds LinePacer::Turnaround(std::chrono::nanoseconds character) const {
    return settings_.Turnaround.value_or(character * kDefaultTurnaroundCharacters);
}

void LinePacer::Send(std::span<const std::uint8_t> bytes, std::chrono::nanoseconds character,
                     SimClock::time_point start) {
    // Output never overlaps: a reply starts at `start` or when what is already queued or handed
    // out ends, whichever is later.
    auto at = std::max(start, outgoing_.empty() ? sentUntil_ : outgoing_.back().End);
    for (const std::uint8_t byte : bytes) {
        if (outgoing_.size() >= kMaxQueued) return;
        outgoing_.push_back({byte, at, at + character});
        at += character;
    }
}

std::vector<std::uint8_t> LinePacer::TakeOutput(SimClock::time_point now) {
    std::vector<std::uint8_t> due;
    while (!outgoing_.empty() && outgoing_.front().End <= now) {
        due.push_back(outgoing_.front().Byte);
        outgoing_.pop_front();
    }
    // A character handed out late is on the line until it is handed out.
    if (!due.empty()) sentUntil_ = now;
    return due;
}

std::optional<SimClock::time_point> LinePacer::NextDue() const {
    std::optional<SimClock::time_point> next;
    if (!incoming_.empty()) next = incoming_.front().End;
    if (held_) next = Earliest(next, held_->Complete);
    next = Earliest(next, PartialDropDue());
    if (!outgoing_.empty()) next = Earliest(next, outgoing_.front().End);
    return next;
}

}  // namespace zksim
