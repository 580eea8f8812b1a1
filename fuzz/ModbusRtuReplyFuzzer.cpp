// ZKMCOM's reply parsing: the Modbus RTU channel against a scripted line.
// Input: the 12-byte request PDU (its function forced to 69, as the library's
// Send does), then the line's pieces (ScriptedLine.h). A success must be
// exactly what was read less the CRC, with a right CRC, from the request's
// slave and function, tunnelling a frame that echoes the request's address,
// command and parameter.

#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>

#include "LibraryCodes.h"
#include "ModbusRtuChannel.h"
#include "ScriptedLine.h"
#include "protocol/WireFormat.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < zkdrv::kModbusRequestSize) return -1;
    const std::span<const std::uint8_t> input(data, size);
    std::array<std::uint8_t, zkdrv::kModbusRequestSize> request{};
    std::copy_n(input.begin(), request.size(), request.begin());
    request[1] = zkwire::kModbusFunction;
    zkfuzz::SetPieces(input.subspan(request.size()));

    std::unique_ptr<zkdrv::Channel> channel;
    if (zkdrv::OpenModbusRtu(1, channel) != zkdrv::kOk) std::abort();
    zkfuzz::LineScript& line = zkfuzz::Script();
    for (int exchange = 0; exchange < 4; ++exchange) {
        line.read.clear();
        line.written.clear();
        // As many slots as the library hands over.
        std::array<std::uint8_t, 1024> reply{};
        std::size_t received = 99;
        const std::uint32_t code = channel->Exchange(request, reply, received);

        if (line.written != zkwire::AppendCrc(request)) std::abort();
        if (code == zkdrv::kOk) {
            constexpr std::size_t kHeader = 4;
            if (line.read.size() != received + 2 || !zkwire::CrcMatches(line.read) ||
                !std::equal(reply.begin(), reply.begin() + static_cast<std::ptrdiff_t>(received),
                            line.read.begin()) ||
                received < kHeader + zkwire::kFrameSize || reply[0] != request[0] ||
                reply[1] != request[1] ||
                (std::size_t{reply[2]} << 8 | reply[3]) != received - kHeader ||
                !std::equal(reply.begin() + kHeader, reply.begin() + kHeader + 3,
                            request.begin() + kHeader))
                std::abort();
        } else if (received != 0) {
            std::abort();
        }
        if (line.piece >= line.pieces.size()) break;
    }
    return 0;
}
