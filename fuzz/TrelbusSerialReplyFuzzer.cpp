// ZKCOM's reply parsing: the Trelbus-2 serial channel against a scripted line.
// Input: the 8 request frame bytes, then the line's pieces (ScriptedLine.h).
// A success must be the last of the whole 10-byte frames read, each with a
// right CRC: the ones before it do not answer the request (another module's,
// or a late answer to another request), it does, and nothing follows it.

#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>

#include "LibraryCodes.h"
#include "ScriptedLine.h"
#include "TrelbusSerialChannel.h"
#include "protocol/CommandSet.h"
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
        line.Read.clear();
        line.Written.clear();
        std::array<std::uint8_t, zkwire::kFrameSize> reply{};
        std::size_t received = 99;
        const std::uint32_t code = channel->Exchange(request, reply, received);

        const auto sent = zkwire::DecodeSerialFrame(line.Written);
        if (!sent || !std::equal(sent->begin(), sent->end(), request.begin())) std::abort();
        if (code == zkdrv::kOk) {
            const std::span<const std::uint8_t> read(line.Read);
            if (received != zkwire::kFrameSize || read.empty() ||
                read.size() % zkwire::kSerialFrameSize != 0)
                std::abort();
            for (std::size_t at = 0; at < read.size(); at += zkwire::kSerialFrameSize) {
                const auto frame =
                    zkwire::DecodeSerialFrame(read.subspan(at, zkwire::kSerialFrameSize));
                if (!frame) std::abort();
                const bool last = at + zkwire::kSerialFrameSize == read.size();
                const bool answers = zk::MatchReply(*sent, *frame) == zk::ReplyMatch::Answers;
                if (answers != last || (last && *frame != reply)) std::abort();
            }
        } else if (received != 0) {
            std::abort();
        }
        if (line.Piece >= line.Pieces.size()) break;
    }
    return 0;
}
