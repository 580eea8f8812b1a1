#include "ModbusRtuChannel.h"

#include <algorithm>
#include <array>
#include <thread>
#include <vector>

#include "ExactTimers.h"
#include "LibraryCodes.h"
#include "protocol/CommandSet.h"
#include "protocol/WireFormat.h"

namespace zkdrv {
namespace {

constexpr std::size_t kHeaderSize = 4;  // slave, function, count hi, count lo
constexpr std::size_t kCrcSize = 2;
constexpr std::size_t kLargestReply = kHeaderSize + kModbusMaxCount + kCrcSize;
// Room beyond the largest reply, to notice bytes that came with it.
constexpr std::size_t kOverrunRoom = 8;

struct ReplyShape {
    std::size_t Size = 0;  // whole reply with CRC; 0 = not known yet
    std::uint32_t Code = kOk;
};

// How long the reply is, as far as its first bytes tell.
ReplyShape ShapeOf(std::span<const std::uint8_t> bytes, std::uint8_t function) {
    if (bytes.size() < 2) return {};
    if (bytes[1] == (function | zkwire::kModbusExceptionFlag))
        return {zkwire::kModbusExceptionSize, kOk};
    if (bytes[1] != function) return {0, kGarbledReply};
    if (bytes.size() < kHeaderSize) return {};
    const std::size_t count = std::size_t{bytes[2]} << 8 | bytes[3];
    if (count > kModbusMaxCount) return {0, kGarbledReply};
    return {kHeaderSize + count + kCrcSize, kOk};
}

}  // namespace

ModbusRtuChannel::ModbusRtuChannel(std::unique_ptr<SerialPort> port)
    : port_(std::move(port)), replyTimeout_(LineConfig{}.ReplyTimeoutMs) {}

std::uint32_t ModbusRtuChannel::Configure(const LineConfig& config) {
    if (config.ReplyTimeoutMs == 0 || config.ReplyTimeoutMs > kMaxModbusReplyTimeoutMs)
        return kInvalidParameter;
    if (const std::uint32_t code = port_->Configure(config); code != kOk) return code;
    replyTimeout_ = std::chrono::milliseconds(config.ReplyTimeoutMs);
    return kOk;
}

void ModbusRtuChannel::KeepSilence() const {
    const auto until = port_->LastTraffic() + port_->FrameSilence();
    if (until <= Clock::now()) return;
    const ExactTimers exact;
    std::this_thread::sleep_until(until);
}

std::uint32_t ModbusRtuChannel::Exchange(std::span<const std::uint8_t> request,
                                         std::span<std::uint8_t> reply, std::size_t& received) {
    received = 0;
    if (request.size() != kModbusRequestSize || reply.size() < kHeaderSize + zkwire::kFrameSize)
        return kInvalidParameter;

    if (unsettled_) {
        // Given up no sooner than a line quiet from now on would do, also
        // with a time-out shorter than the silence.
        port_->AwaitQuiet(port_->FrameSilence(),
                          Clock::now() + replyTimeout_ + port_->FrameSilence());
    } else {
        KeepSilence();
        port_->DiscardInput();
    }
    const std::vector<std::uint8_t> adu = zkwire::AppendCrc(request);
    const auto sending = std::int64_t(adu.size()) * port_->CharacterTime();
    const std::uint32_t sent = port_->Write(adu, Clock::now() + replyTimeout_ + sending);
    port_->Drain();
    // The time-out counts from the end of the request. tcdrain returns when
    // the request has left; a pseudo-terminal has no transmitter and returns
    // at once, so the request's character times count as well.
    std::uint32_t code = sent;
    if (code == kOk) code = Receive(request, port_->LastTraffic() + replyTimeout_, reply, received);
    unsettled_ = code != kOk && code != kExceptionReply;
    return code;
}

std::uint32_t ModbusRtuChannel::Receive(std::span<const std::uint8_t> request,
                                        Clock::time_point deadline, std::span<std::uint8_t> reply,
                                        std::size_t& received) {
    zkwire::Frame requested{};
    std::copy_n(request.begin() + kHeaderSize, zkwire::kFrameSize, requested.begin());
    std::array<std::uint8_t, kLargestReply + kOverrunRoom> bytes{};
    std::size_t got = 0;
    bool otherModule = false;
    for (;;) {
        std::size_t wanted = 2;
        ReplyShape shape;
        for (;;) {
            bool failed = false;
            const std::size_t read = port_->Read(std::span(bytes).subspan(got),
                                                 wanted - std::min(wanted, got), deadline, failed);
            got += read;
            if (failed) return kReceiveFailed;
            shape = ShapeOf(std::span(bytes).first(got), request[1]);
            if (shape.Code != kOk) return shape.Code;
            const std::size_t next = shape.Size != 0 ? shape.Size : kHeaderSize;
            if (got < wanted || next <= wanted) break;  // timed out, or the whole reply is known
            wanted = next;
        }
        if (got == 0) return otherModule ? kForeignReply : kReplyTimeout;
        if (shape.Size == 0 || got < shape.Size) return kShortReply;

        const auto answer = std::span<const std::uint8_t>(bytes).first(shape.Size);
        if (!zkwire::CrcMatches(answer)) return kChecksumError;
        const std::size_t length = shape.Size - kCrcSize;
        bool answers = answer[0] == request[0];
        if (answers && answer[1] == request[1]) {
            if (length < kHeaderSize + zkwire::kFrameSize) return kShortReply;
            zkwire::Frame tunnelled{};
            std::copy_n(answer.begin() + kHeaderSize, zkwire::kFrameSize, tunnelled.begin());
            const zk::ReplyMatch match = zk::MatchReply(requested, tunnelled);
            answers = match == zk::ReplyMatch::Answers;
            otherModule = otherModule || match == zk::ReplyMatch::OtherModule;
        } else {
            otherModule = otherModule || !answers;
        }
        if (answers) {
            // More within the character gap makes the frame too long: a
            // second module answers at the same address.
            if (got > shape.Size || port_->InputWithin(port_->CharacterGap())) return kGarbledReply;
            if (answer[1] != request[1]) return kExceptionReply;
            if (length > reply.size()) return kGarbledReply;
            std::copy_n(answer.begin(), length, reply.begin());
            received = length;
            return kOk;
        }
        std::copy(bytes.begin() + static_cast<std::ptrdiff_t>(shape.Size),
                  bytes.begin() + static_cast<std::ptrdiff_t>(got), bytes.begin());
        got -= shape.Size;
    }
}

std::uint32_t OpenModbusRtu(unsigned port, std::unique_ptr<Channel>& channel) {
    std::unique_ptr<SerialPort> serial;
    if (const std::uint32_t code = SerialPort::Open(port, serial); code != kOk) return code;
    channel = std::make_unique<ModbusRtuChannel>(std::move(serial));
    return kOk;
}

}  // namespace zkdrv
