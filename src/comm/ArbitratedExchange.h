#pragma once

#include <cstdint>
#include <string>

#include "comm/ModuleLink.h"
#include "protocol/FrameData.h"

namespace zk {

// The record's connection now, to be handed to another thread (on the
// record's own thread). Handle 0 when there is no usable connection.
ConnectionLine CopyOfConnection(const TData& data);

// The one exit of every exchange on the program's connection: in the
// caller's turn, ModuleCommand and, after a failure, the library's text of
// the code. A line without a handle, or one whose library has been closed
// or replaced since it was copied, sends nothing: code 10 and the text of
// no connection.
ModuleReply ArbitratedExchange(const ConnectionLine& line, std::uint8_t address,
                               std::uint8_t command, std::uint8_t parameter,
                               const FrameData& request);

// The library's text of a code, in the caller's turn.
std::string ArbitratedErrorText(const ConnectionLine& line, std::uint8_t status);

}  // namespace zk
