#pragma once

// A serial line whose input is scripted: the libraries' serial channels run
// unchanged against it (this SerialPort replaces drivers/core/SerialPort.cpp
// in the fuzz targets), so what they make of any bytes can be checked.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace zkfuzz {

// What the line brings: pieces, each arriving at once. A read that has what
// it wanted stops at the end of a piece; one that runs out of pieces times out.
struct LineScript {
    std::vector<std::vector<std::uint8_t>> Pieces;
    std::size_t Piece = 0;   // next piece
    std::size_t Offset = 0;  // bytes of it already read
    std::vector<std::uint8_t> Written;
    std::vector<std::uint8_t> Read;  // every byte handed to the channel
};

// The script of the one line a fuzz target opens.
LineScript& Script();

// Splits `bytes` into pieces: each piece is a length byte and that many bytes
// (fewer at the end of the input).
void SetPieces(std::span<const std::uint8_t> bytes);

}  // namespace zkfuzz
