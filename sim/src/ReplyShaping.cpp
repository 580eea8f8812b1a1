/*
 * Turns a module's reply frame into the bytes a transport sends. When the exchange carries an
 * injected fault, it bends those bytes into the faulty wire form. EncodeReplyInto builds the
 * serial, Modbus or datagram encoding, and EncodeReply wraps it in a fresh buffer. ShapeReply
 * encodes once and then, by fault, keeps, alters, replaces, duplicates or drops that encoding. The
 * caller passes its endpoint's previous reply and a noise seed, so shaping keeps no state between
 * calls.
 */
#include "ReplyShaping.h"

#include <algorithm>
#include <array>
#include <span>

#include "protocol/Crc16.h"
#include "protocol/WireFormat.h"

namespace zksim {

namespace {

// Length of the malformed datagram sent for BadCrc and Garbage on datagram transports, since a
// datagram has no CRC to spoil.
constexpr std::size_t kWrongDatagramSize = 7;

// Deterministic noise: the same seed always gives the same bytes, so a faulty run can be repeated.
// The seed is mixed into a start state, and each byte then comes from one shift-xor step of that
// state.
Bytes RandomBytes(std::size_t count, std::uint64_t seed) {
    Bytes bytes(count);
    std::uint64_t state = seed * 0x9E3779B97F4A7C15ULL + 0x632BE59BD9B4E019ULL;
    for (auto& b : bytes) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        // Bits 24-31 of the state after each step become the byte.
        b = static_cast<std::uint8_t>(state >> 24);
    }
    return bytes;
}

}  // namespace

void EncodeReplyInto(Protocol protocol, const zkwire::Frame& reply, std::uint16_t sequence,
                     Bytes& out) {
    switch (protocol) {
        case Protocol::Trelbus: {
            const auto serial = zkwire::EncodeSerialFrame(reply);
            out.assign(serial.begin(), serial.end());
            return;
        }
        case Protocol::Modbus: {
            // Modbus reply ADU: the slave (the frame's own first byte), the function, a zero byte,
            // the frame size, then the frame from offset 4 and two CRC bytes.
            std::array<std::uint8_t, zkwire::kModbusFrameSize> adu{
                reply[0], zkwire::kModbusFunction, 0,
                static_cast<std::uint8_t>(zkwire::kFrameSize)};
            std::copy(reply.begin(), reply.end(), adu.begin() + 4);
            // The CRC covers everything but its own two bytes and is stored low byte first.
            const std::uint16_t crc = zkwire::Crc16Modbus(std::span(adu).first(adu.size() - 2));
            adu[adu.size() - 2] = static_cast<std::uint8_t>(crc & 0xFF);
            adu[adu.size() - 1] = static_cast<std::uint8_t>(crc >> 8);
            out.assign(adu.begin(), adu.end());
            return;
        }
        case Protocol::Datagram: {
            const auto datagram = zkwire::EncodeDatagram({sequence, reply});
            out.assign(datagram.begin(), datagram.end());
            return;
        }
    }
    // Reached only with a protocol value outside the enum; the result is then empty.
    out.clear();
}

Bytes EncodeReply(Protocol protocol, const zkwire::Frame& reply, std::uint16_t sequence) {
    Bytes out;
    EncodeReplyInto(protocol, reply, sequence, out);
    return out;
}

WireReply ShapeReply(Protocol protocol, const ExchangeOutcome& outcome, std::uint16_t sequence,
                     const Bytes& previousReply, std::uint64_t noiseSeed) {
    const bool datagram = protocol == Protocol::Datagram;
    // Encoded before the fault is looked at, because most faults start from these bytes.
    Bytes reply = EncodeReply(protocol, outcome.Reply, sequence);
    WireReply wire;
    if (!outcome.Fault) {
        wire.Packets.push_back(std::move(reply));
        return wire;
    }
    switch (*outcome.Fault) {
        case Fault::NoReply:
            break;
        case Fault::DelayedReply:
            wire.Packets.push_back(std::move(reply));
            wire.Delayed = true;
            break;
        case Fault::BadCrc:
            if (datagram) {
                wire.Packets.push_back(RandomBytes(kWrongDatagramSize, noiseSeed));
            } else {
                // Inverting both CRC bytes changes the CRC's value, so the check always fails
                // while the payload stays intact.
                reply[reply.size() - 2] ^= 0xFF;
                reply[reply.size() - 1] ^= 0xFF;
                wire.Packets.push_back(std::move(reply));
            }
            break;
        case Fault::TruncatedFrame:
            // Example: a 14-byte Modbus reply keeps its first 7 bytes; a 10-byte serial frame
            // keeps 5.
            reply.resize(reply.size() / 2);
            wire.Packets.push_back(std::move(reply));
            break;
        case Fault::Garbage: {
            Bytes garbage = RandomBytes(datagram ? kWrongDatagramSize : reply.size(), noiseSeed);
            // Random bytes could match their CRC by chance. Flipping the last byte then breaks the
            // match, so serial garbage never passes the CRC check.
            if (!datagram && zkwire::CrcMatches(garbage)) garbage.back() ^= 0xFF;
            wire.Packets.push_back(std::move(garbage));
            break;
        }
        case Fault::WrongAddress: {
            zkwire::Frame other = outcome.Reply;
            // Address 255 wraps to 0. For Modbus, the slave byte follows too, since
            // EncodeReplyInto takes it from the frame's first byte.
            other[0] = static_cast<std::uint8_t>(other[0] + 1);
            wire.Packets.push_back(EncodeReply(protocol, other, sequence));
            break;
        }
        case Fault::LateDuplicate:
            // With no earlier reply on this endpoint, the current one stands in, so the reply goes
            // out twice.
            wire.Packets.push_back(previousReply.empty() ? reply : previousReply);
            wire.Packets.push_back(std::move(reply));
            break;
        case Fault::SecondReply:
            wire.Packets.push_back(reply);
            wire.Packets.push_back(std::move(reply));
            break;
        case Fault::ModbusException:
            // Other protocols have no exception reply, so nothing is sent, the same as NoReply.
            if (protocol == Protocol::Modbus) {
                const Bytes pdu{outcome.Reply[0],
                                static_cast<std::uint8_t>(zkwire::kModbusFunction |
                                                          zkwire::kModbusExceptionFlag),
                                kInjectedExceptionCode};
                // The PDU is slave, function with the exception flag, and exception code;
                // AppendCrc adds the CRC bytes.
                wire.Packets.push_back(zkwire::AppendCrc(pdu));
            }
            break;
        case Fault::RefuseConfigWrite:
            // The bytes are those of a normal reply; the refusal lies in the module not having
            // stored the cell.
            wire.Packets.push_back(std::move(reply));
            break;
    }
    return wire;
}

}  // namespace zksim
