/*
 * Stands in for the libraries' serial port: every port call works on one shared LineScript rather
 * than a device. SetPieces fills the script from fuzz input and resets its position. Write
 * collects the bytes sent in Written, and Read hands out the pieces in order while logging them in
 * Read. The timing calls do nothing, so a target must call SetPieces before its exchanges and may
 * clear Written and Read between them.
 */
#include "ScriptedLine.h"

#include <algorithm>

#include "LibraryCodes.h"
#include "SerialPort.h"

namespace zkfuzz {

LineScript& Script() {
    static LineScript script;
    return script;
}

void SetPieces(std::span<const std::uint8_t> bytes) {
    LineScript& script = Script();
    // Resets Piece, Offset, Written and Read along with the pieces.
    script = LineScript{};
    while (!bytes.empty()) {
        // Bytes 02 AA BB 05 CC give the pieces {AA BB} and {CC}, since the length 5 is cut to the
        // one byte left; a length byte of 0 gives an empty piece.
        const std::size_t length = std::min<std::size_t>(bytes[0], bytes.size() - 1);
        const auto piece = bytes.subspan(1, length);
        script.Pieces.emplace_back(piece.begin(), piece.end());
        bytes = bytes.subspan(1 + length);
    }
}

}  // namespace zkfuzz

namespace zkdrv {

std::uint32_t SerialPort::Open(unsigned, std::unique_ptr<SerialPort>& opened) {
    // Opens any port number and holds no descriptor.
    opened.reset(new SerialPort(-1));
    return kOk;
}

SerialPort::~SerialPort() { static_cast<void>(fd_); }  // no descriptor to close

std::uint32_t SerialPort::Configure(const LineConfig& config) {
    // The settings are kept but change nothing in what Read returns.
    config_ = config;
    return kOk;
}

// No time passes on a scripted line: inter-frame silences cost nothing.
std::chrono::nanoseconds SerialPort::CharacterTime() const { return {}; }

void SerialPort::DiscardInput() {}

// The script has no time: the line is quiet at once.
void SerialPort::AwaitQuiet(std::chrono::nanoseconds, Clock::time_point) {}

void SerialPort::Drain() {}

// More of the script is input that arrives at once (a second frame).
bool SerialPort::InputWithin(std::chrono::nanoseconds) {
    const zkfuzz::LineScript& script = zkfuzz::Script();
    // True while any piece is unread, so a following piece always counts as arriving within the
    // wait.
    return script.Piece < script.Pieces.size();
}

std::uint32_t SerialPort::Write(std::span<const std::uint8_t> bytes, Clock::time_point) {
    auto& written = zkfuzz::Script().Written;
    written.insert(written.end(), bytes.begin(), bytes.end());
    return kOk;
}

std::size_t SerialPort::Read(std::span<std::uint8_t> buffer, std::size_t wanted, Clock::time_point,
                             bool& failed) {
    // Never reports a failure: running out of pieces returns fewer bytes than wanted, which is the
    // script's time-out.
    failed = false;
    zkfuzz::LineScript& script = zkfuzz::Script();
    std::size_t got = 0;
    while (got < buffer.size() && script.Piece < script.Pieces.size()) {
        // Once `wanted` bytes are in, reading only finishes a piece already begun. With wanted 4
        // and pieces of 3 and 5 bytes, it returns all 8 and stops before the third.
        if (got >= wanted && script.Offset == 0) break;  // the next piece has not arrived yet
        const auto& piece = script.Pieces[script.Piece];
        // The buffer's room can split a piece; Offset marks where the next read resumes.
        const std::size_t take = std::min(piece.size() - script.Offset, buffer.size() - got);
        std::copy_n(piece.begin() + static_cast<std::ptrdiff_t>(script.Offset), take,
                    buffer.begin() + static_cast<std::ptrdiff_t>(got));
        script.Read.insert(script.Read.end(),
                           piece.begin() + static_cast<std::ptrdiff_t>(script.Offset),
                           piece.begin() + static_cast<std::ptrdiff_t>(script.Offset + take));
        got += take;
        script.Offset += take;
        // An empty piece is passed over here, adding nothing.
        if (script.Offset == piece.size()) {
            ++script.Piece;
            script.Offset = 0;
        }
    }
    return got;
}

}  // namespace zkdrv
