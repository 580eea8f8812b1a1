// ZKMCOM's reply parsing: the Modbus RTU channel against a scripted line.
// Input: the 12-byte request PDU (its function forced to 69, as the library's
// Send does), then the line's pieces (ScriptedLine.h). A success must be the
// last of the whole replies read, each with a right CRC: the ones before it
// do not answer the request (another slave's, or one tunnelling a late answer
// to another request), it does, and it is handed over less its CRC.

#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>

#include "LibraryCodes.h"
#include "ModbusRtuChannel.h"
#include "ScriptedLine.h"
#include "protocol/CommandSet.h"
#include "protocol/WireFormat.h"

namespace {

constexpr std::size_t kHeader = 4;  // slave, function, count hi, count lo
using Request = std::array<std::uint8_t, zkdrv::kModbusRequestSize>;

zkwire::Frame TunnelledFrame(std::span<const std::uint8_t> adu) {
    zkwire::Frame frame{};
    std::copy_n(adu.begin() + kHeader, frame.size(), frame.begin());
    return frame;
}

// Walks the replies read before the answer at `answerAt`: each must be whole,
// with a right CRC, and one the channel may pass over.
void CheckPassedOver(std::span<const std::uint8_t> read, std::size_t answerAt,
                     const Request& request) {
    const zkwire::Frame requested = TunnelledFrame(request);
    std::size_t at = 0;
    while (at < answerAt) {
        const auto rest = read.subspan(at, answerAt - at);
        if (rest.size() < 2) std::abort();
        std::size_t size = zkwire::kModbusExceptionSize;
        const bool exception = rest[1] == (request[1] | zkwire::kModbusExceptionFlag);
        if (!exception) {
            if (rest[1] != request[1] || rest.size() < kHeader) std::abort();
            size = kHeader + (std::size_t{rest[2]} << 8 | rest[3]) + 2;
        }
        if (size > rest.size()) std::abort();
        const auto adu = rest.first(size);
        if (!zkwire::CrcMatches(adu)) std::abort();
        if (adu[0] == request[0] &&
            (exception || size < kHeader + zkwire::kFrameSize + 2 ||
             zk::MatchReply(requested, TunnelledFrame(adu)) == zk::ReplyMatch::Answers))
            std::abort();
        at += size;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < zkdrv::kModbusRequestSize) return -1;
    const std::span<const std::uint8_t> input(data, size);
    Request request{};
    std::copy_n(input.begin(), request.size(), request.begin());
    request[1] = zkwire::kModbusFunction;
    zkfuzz::SetPieces(input.subspan(request.size()));

    std::unique_ptr<zkdrv::Channel> channel;
    if (zkdrv::OpenModbusRtu(1, channel) != zkdrv::kOk) std::abort();
    zkfuzz::LineScript& line = zkfuzz::Script();
    for (int exchange = 0; exchange < 4; ++exchange) {
        line.Read.clear();
        line.Written.clear();
        // As many slots as the library hands over.
        std::array<std::uint8_t, 1024> reply{};
        std::size_t received = 99;
        const std::uint32_t code = channel->Exchange(request, reply, received);

        if (line.Written != zkwire::AppendCrc(request)) std::abort();
        if (code == zkdrv::kOk) {
            const std::span<const std::uint8_t> read(line.Read);
            if (read.size() < received + 2 || received < kHeader + zkwire::kFrameSize) std::abort();
            const std::size_t answerAt = read.size() - received - 2;
            const auto answer = read.subspan(answerAt);
            if (!zkwire::CrcMatches(answer) ||
                !std::equal(reply.begin(), reply.begin() + static_cast<std::ptrdiff_t>(received),
                            answer.begin()) ||
                reply[0] != request[0] || reply[1] != request[1] ||
                (std::size_t{reply[2]} << 8 | reply[3]) != received - kHeader ||
                zk::MatchReply(TunnelledFrame(request), TunnelledFrame(answer)) !=
                    zk::ReplyMatch::Answers)
                std::abort();
            CheckPassedOver(read, answerAt, request);
        } else if (received != 0) {
            std::abort();
        }
        if (line.Piece >= line.Pieces.size()) break;
    }
    return 0;
}
