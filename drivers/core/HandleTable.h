#pragma once

#include <cstdint>
#include <memory>
#include <mutex>

#include "Channel.h"

namespace zkdrv {

// A channel with the lock that keeps its exchanges from overlapping.
struct OpenChannel {
    explicit OpenChannel(std::unique_ptr<zkdrv::Channel> owned) : Channel(std::move(owned)) {}
    std::mutex Lock;
    std::unique_ptr<zkdrv::Channel> Channel;
};

// The library's open connections by handle. Handles are never 0 and are not
// reused soon after Done, so a stale handle finds nothing.
namespace handles {

inline constexpr std::size_t kMaxOpen = 64;

// Stores the channel and returns its new handle; 0 when the table is full.
std::uint32_t Add(std::unique_ptr<Channel> channel);

// Null for 0, unknown or closed handles.
std::shared_ptr<OpenChannel> Find(std::uint32_t handle);

// False when the handle is not open.
bool Remove(std::uint32_t handle);

}  // namespace handles
}  // namespace zkdrv
