// ZKCOM's reply parsing: the Trelbus-2 serial channel against a scripted line.
// Input: the 8 request frame bytes, then the line's pieces (ScriptedLine.h).
// A success must be exactly one 10-byte frame with a right CRC that echoes
// the request's address, command and parameter, with nothing else read.

#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>

#include "LibraryCodes.h"
#include "ScriptedLine.h"
#include "TrelbusSerialChannel.h"
#include "protocol/WireFormat.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < zkwire::kFrameSize) return -1;
    const std::span<const std::uint8_t> input(data, size);
    const auto request = input.first(zkwire::kFrameSize);
    zkfuzz::SetPieces(input.subspan(zkwire::kFrameSize));

    std::unique_ptr<zkdrv::Channel> channel;
    if (zkdrv::OpenTrelbusSerial(1, channel) != zkdrv::kOk) std::abort();
    zkfuzz::LineScript& line = zkfuzz::Script();
    // Exchanges go on while the line has pieces left, as the tool's would.
    for (int exchange = 0; exchange < 4; ++exchange) {
        line.read.clear();
        line.written.clear();
        std::array<std::uint8_t, zkwire::kFrameSize> reply{};
        std::size_t received = 99;
        const std::uint32_t code = channel->Exchange(request, reply, received);

        const auto sent = zkwire::DecodeSerialFrame(line.written);
        if (!sent || !std::equal(sent->begin(), sent->end(), request.begin())) std::abort();
        if (code == zkdrv::kOk) {
            const auto frame = zkwire::DecodeSerialFrame(line.read);
            if (received != zkwire::kFrameSize || !frame || *frame != reply ||
                !std::equal(reply.begin(), reply.begin() + 3, request.begin()))
                std::abort();
        } else if (received != 0) {
            std::abort();
        }
        if (line.piece >= line.pieces.size()) break;
    }
    return 0;
}
