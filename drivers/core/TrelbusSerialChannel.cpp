/*
 * Exchange checks the request, settles the line, sends the frame with its CRC and lets Receive
 * wait for the answer, all within one allowance derived from the character time. Any failure sets
 * unsettled_, so the next exchange first waits for the line to fall quiet instead of just flushing
 * it. Receive works through 10-byte serial frames, skips well-formed frames that answer something
 * else, and rejects a true answer followed closely by more input.
 */
#include "TrelbusSerialChannel.h"

#include <algorithm>
#include <array>

#include "LibraryCodes.h"
#include "TrelbusReply.h"
#include "protocol/CommandSet.h"
#include "protocol/ReplyWait.h"
#include "protocol/WireFormat.h"

namespace zkdrv {
namespace {

// Anything beyond one frame in the read that completes the reply means more
// than one answer on the line; room for a few frames is enough to notice.
constexpr std::size_t kReadRoom = 4 * zkwire::kSerialFrameSize;

}  // namespace

std::uint32_t TrelbusSerialChannel::Configure(const LineConfig& config) {
    return port_->Configure(config);
}

std::uint32_t TrelbusSerialChannel::Exchange(std::span<const std::uint8_t> request,
                                             std::span<std::uint8_t> reply, std::size_t& received) {
    received = 0;
    zkwire::Frame frame{};
    if (!ToFrame(request, frame) || reply.size() < zkwire::kFrameSize) return kInvalidParameter;

    // The allowance bounds the quiet wait first, then a fresh deadline from this point bounds both
    // the write and the receive.
    const auto allowance = zkwire::SerialReplyWait(port_->CharacterTime());
    if (unsettled_)
        port_->AwaitQuiet(port_->FrameSilence(), Clock::now() + allowance);
    else
        port_->DiscardInput();
    const auto deadline = Clock::now() + allowance;
    const auto encoded = zkwire::EncodeSerialFrame(frame);
    std::uint32_t code = port_->Write(encoded, deadline);
    zkwire::Frame answer{};
    if (code == kOk) code = Receive(frame, deadline, answer);
    unsettled_ = code != kOk;
    if (code != kOk) return code;

    std::copy(answer.begin(), answer.end(), reply.begin());
    received = zkwire::kFrameSize;
    return kOk;
}

std::uint32_t TrelbusSerialChannel::Receive(const zkwire::Frame& request,
                                            Clock::time_point deadline, zkwire::Frame& answer) {
    std::array<std::uint8_t, kReadRoom> bytes{};
    std::size_t got = 0;
    bool otherModule = false;
    for (;;) {
        bool failed = false;
        const std::size_t wanted =
            zkwire::kSerialFrameSize - std::min(got, zkwire::kSerialFrameSize);
        const std::size_t read =
            port_->Read(std::span(bytes).subspan(got), wanted, deadline, failed);
        got += read;
        if (failed) return kReceiveFailed;
        // An empty buffer at the deadline means a time-out, unless a frame from another module was
        // seen, which is reported as kForeignReply instead.
        if (got == 0) return otherModule ? kForeignReply : kReplyTimeout;
        if (got < zkwire::kSerialFrameSize) return kShortReply;
        const auto frame =
            zkwire::DecodeSerialFrame(std::span(bytes).first(zkwire::kSerialFrameSize));
        if (!frame) return kChecksumError;
        const zk::ReplyMatch match = zk::MatchReply(request, *frame);
        if (match == zk::ReplyMatch::Answers) {
            // Another frame right behind the true reply: a second module
            // answers at the same address, and which one spoke is not known.
            if (got > zkwire::kSerialFrameSize || port_->InputWithin(port_->CharacterGap()))
                return kGarbledReply;
            answer = *frame;
            return kOk;
        }
        otherModule = otherModule || match == zk::ReplyMatch::OtherModule;
        // Leftover bytes move to the front and are scanned next. For example, with got 14, four
        // bytes move, got becomes 4, and the next Read wants 6.
        std::copy(bytes.begin() + zkwire::kSerialFrameSize, bytes.begin() + got, bytes.begin());
        got -= zkwire::kSerialFrameSize;
    }
}

std::uint32_t OpenTrelbusSerial(unsigned port, std::unique_ptr<Channel>& channel) {
    std::unique_ptr<SerialPort> serial;
    // On failure, channel is left as it was.
    if (const std::uint32_t code = SerialPort::Open(port, serial); code != kOk) return code;
    channel = std::make_unique<TrelbusSerialChannel>(std::move(serial));
    return kOk;
}

}  // namespace zkdrv
