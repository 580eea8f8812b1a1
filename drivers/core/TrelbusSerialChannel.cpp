#include "TrelbusSerialChannel.h"

#include <algorithm>
#include <array>

#include "LibraryCodes.h"
#include "TrelbusReply.h"
#include "protocol/WireFormat.h"

namespace zkdrv {
namespace {

// The module may take its time at any speed; at low speeds the characters
// themselves dominate: request, reply and a reserve of ten more.
constexpr auto kReplyAllowance = std::chrono::milliseconds(100);
constexpr int kCharactersAllowed = 30;

// Anything beyond one frame in the first read means more than one answer on
// the line; room for a few frames is enough to notice.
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

    port_->DiscardInput();
    const auto deadline =
        Clock::now() + kReplyAllowance + kCharactersAllowed * port_->CharacterTime();
    const auto encoded = zkwire::EncodeSerialFrame(frame);
    if (const std::uint32_t code = port_->Write(encoded, deadline); code != kOk) return code;

    std::array<std::uint8_t, kReadRoom> bytes{};
    bool failed = false;
    const std::size_t got = port_->Read(bytes, zkwire::kSerialFrameSize, deadline, failed);
    if (failed) return kReceiveFailed;
    if (got == 0) return kReplyTimeout;
    if (got < zkwire::kSerialFrameSize) return kShortReply;
    const auto answer = zkwire::DecodeSerialFrame(std::span(bytes).first(zkwire::kSerialFrameSize));
    if (!answer) return kChecksumError;
    if (got > zkwire::kSerialFrameSize) return kGarbledReply;
    if (const std::uint32_t code = CheckTrelbusReply(request, *answer); code != kOk) return code;

    std::copy(answer->begin(), answer->end(), reply.begin());
    received = zkwire::kFrameSize;
    return kOk;
}

std::uint32_t OpenTrelbusSerial(unsigned port, std::unique_ptr<Channel>& channel) {
    std::unique_ptr<SerialPort> serial;
    if (const std::uint32_t code = SerialPort::Open(port, serial); code != kOk) return code;
    channel = std::make_unique<TrelbusSerialChannel>(std::move(serial));
    return kOk;
}

}  // namespace zkdrv
