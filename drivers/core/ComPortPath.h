#pragma once

#include <cstdint>
#include <string>

namespace zkdrv {

// The device of COM port `port` as zkplatform::FindComPort finds it. Returns
// kOk and the path, or the library's code for the failure.
std::uint32_t ResolveComPort(unsigned port, std::string& path);

}  // namespace zkdrv
