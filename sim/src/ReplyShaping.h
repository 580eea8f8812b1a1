#pragma once

#include <cstdint>
#include <vector>

#include "ModuleBus.h"

namespace zksim {

using Bytes = std::vector<std::uint8_t>;

// Modbus exception code of an injected exception reply: server device failure.
inline constexpr std::uint8_t kInjectedExceptionCode = 4;

// A reply frame in its protocol's wire form: serial frame with CRC, Modbus
// function-69 ADU (slave = frame address), or datagram with `sequence`.
Bytes EncodeReply(Protocol protocol, const zkwire::Frame& reply, std::uint16_t sequence);
// The same into `out`, reusing its storage: no allocation once it has held a reply.
void EncodeReplyInto(Protocol protocol, const zkwire::Frame& reply, std::uint16_t sequence,
                     Bytes& out);

// What goes back on the wire for one exchange: each packet is one datagram
// (datagram transports) or one piece of the byte stream (serial, written
// back to back); `delayed` = send after the plan's delay.
struct WireReply {
    std::vector<Bytes> Packets;
    bool Delayed = false;
};

// Applies the outcome's fault:
//   NoReply            nothing
//   DelayedReply       the reply, late
//   BadCrc             serial: CRC inverted; datagram (no CRC): a datagram of the wrong size
//   TruncatedFrame     the first half of the reply
//   Garbage            random bytes: serial as long as the reply, CRC wrong; datagram of the wrong
//   size WrongAddress       a well-formed reply from address + 1 (Modbus: slave and frame address)
//   LateDuplicate      the previous reply on this endpoint, then the reply (serial: back to
//                      back in one stream; datagram: the old datagram with its old sequence
//                      first); without a previous reply the reply twice
//   SecondReply        the reply, then the same frame again (serial: back to back in one
//                      stream; datagram: a second datagram), as two modules at one address
//   ModbusException    Modbus: exception reply 69|0x80 with code 4; others: nothing
//   RefuseConfigWrite  the reply unchanged (the module did not store the cell)
WireReply ShapeReply(Protocol protocol, const ExchangeOutcome& outcome, std::uint16_t sequence,
                     const Bytes& previousReply, std::uint64_t noiseSeed);

}  // namespace zksim
