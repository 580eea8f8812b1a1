// The simulator's serial framer, fed as the pseudo-terminal endpoint feeds it
// (no more than Room() at a time, every request taken after each read).
// Input: a mode byte, a chunk size byte, then the stream.
//   mode even: the stream as it is. The requests taken must be frames with a
//              right CRC that the stream holds, in its order, and the framer
//              must always have room for more.
//   mode odd:  the stream's bytes, 9 at a time, become valid requests (a
//              kind byte, then the frame); sent back to back they must all be
//              taken, in order.

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <vector>

#include "SerialFramer.h"
#include "protocol/WireFormat.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes WireOf(const zksim::SerialRequest& request) {
    if (!request.Modbus) {
        const auto wire = zkwire::EncodeSerialFrame(request.Frame);
        return Bytes(wire.begin(), wire.end());
    }
    Bytes pdu{request.Frame[0], zkwire::kModbusFunction, 0, zkwire::kFrameSize};
    pdu.insert(pdu.end(), request.Frame.begin(), request.Frame.end());
    return zkwire::AppendCrc(pdu);
}

// Where the stream holds the request with a right CRC, from `from` on; a
// request taken later lies further on. A Modbus request may tunnel any
// address: the slave address replaces it.
std::optional<std::size_t> Find(const Bytes& stream, std::size_t from,
                                const zksim::SerialRequest& request) {
    const std::size_t size = request.Modbus ? zkwire::kModbusFrameSize : zkwire::kSerialFrameSize;
    const std::size_t frameAt = request.Modbus ? 4 : 0;
    for (std::size_t at = from; at + size <= stream.size(); ++at) {
        const auto candidate = std::span(stream).subspan(at, size);
        if (candidate[0] != request.Frame[0] || !zkwire::CrcMatches(candidate)) continue;
        if (request.Modbus && (candidate[1] != zkwire::kModbusFunction || candidate[2] != 0 ||
                               candidate[3] != zkwire::kFrameSize))
            continue;
        if (std::equal(request.Frame.begin() + 1, request.Frame.end(),
                       candidate.begin() + static_cast<std::ptrdiff_t>(frameAt + 1)))
            return at + size;
    }
    return std::nullopt;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return -1;
    const bool wellFormed = (data[0] & 1) != 0;
    const std::size_t chunk = std::size_t{data[1]} + 1;
    const Bytes input(data + 2, data + size);

    Bytes stream;
    std::vector<zksim::SerialRequest> sent;
    if (wellFormed) {
        for (std::size_t at = 0; at + 9 <= input.size(); at += 9) {
            zksim::SerialRequest request;
            request.Modbus = (input[at] & 1) != 0;
            std::copy_n(input.begin() + static_cast<std::ptrdiff_t>(at + 1), zkwire::kFrameSize,
                        request.Frame.begin());
            // A Trelbus-2 command of 69 reads as Modbus: the line cannot carry it.
            if (!request.Modbus && request.Frame[1] == zkwire::kModbusFunction) continue;
            const Bytes wire = WireOf(request);
            stream.insert(stream.end(), wire.begin(), wire.end());
            sent.push_back(request);
        }
    } else {
        stream = input;
    }

    zksim::SerialFramer framer;
    std::vector<zksim::SerialRequest> taken;
    std::size_t after = 0;  // the end of the last request found in the stream
    for (std::size_t at = 0; at < stream.size();) {
        const std::size_t room = framer.Room();
        if (room == 0 || room > 256) std::abort();
        const std::size_t n = std::min({chunk, room, stream.size() - at});
        framer.Feed(std::span(stream).subspan(at, n));
        at += n;
        while (const auto request = framer.Next()) {
            const auto end = Find(stream, after, *request);
            if (!end) std::abort();
            after = *end;
            taken.push_back(*request);
        }
    }
    if (wellFormed) {
        if (taken.size() != sent.size() || framer.HasPartial()) std::abort();
        for (std::size_t i = 0; i < sent.size(); ++i)
            if (taken[i].Modbus != sent[i].Modbus || taken[i].Frame != sent[i].Frame) std::abort();
    }
    framer.Silence();
    if (framer.HasPartial()) std::abort();
    return 0;
}
