#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "Channel.h"

namespace zkdrv {

// Connects to the card's local datagram endpoint `endpointName` in the
// runtime folder. kCardNotFound when the folder or the endpoint is absent or
// nobody serves it; kRuntimeFolderUnsafe / kEndpointUnsafe when the folder or
// the socket belongs to another user or others may write to it.
std::uint32_t OpenVirtualCard(const std::string& endpointName, std::unique_ptr<Channel>& channel);

}  // namespace zkdrv
