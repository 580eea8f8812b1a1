#pragma once

// Definitions of the entry points that are the same in several libraries.
// Each library's export file names its prefix once per group, e.g.
//   ZK_COMMON_ENTRIES(ZK9030)   Version, GetConfig, Done, Error
//   ZK_TRELBUS_ENTRIES(ZK9030)  SetConfig and Send of the Trelbus-2 family
// and defines its Init. Every definition is checked against the signature
// of zkdriver.h.

#include <type_traits>

#include "DriverEntries.h"
#include "zkdriver.h"

#define ZK_EXPORT extern "C" __attribute__((visibility("default")))

#define ZK_CHECK_SIGNATURE(name, type) \
    static_assert(std::is_same_v<decltype(&name), type>, #name " does not match zkdriver.h")

#define ZK_COMMON_ENTRIES(PREFIX)                                                      \
    ZK_EXPORT uint32_t PREFIX##_Version(void) { return zkdrv::kLibraryVersion; }       \
    ZK_EXPORT uint32_t PREFIX##_GetConfig(void) { return 0; }                          \
    ZK_EXPORT uint32_t PREFIX##_Done(uint32_t* handle) { return zkdrv::Done(handle); } \
    ZK_EXPORT uint32_t PREFIX##_Error(uint32_t code, uint32_t* text) {                 \
        return zkdrv::Error(code, text);                                               \
    }                                                                                  \
    ZK_CHECK_SIGNATURE(PREFIX##_Version, ZkVersionFn);                                 \
    ZK_CHECK_SIGNATURE(PREFIX##_GetConfig, ZkGetConfigFn);                             \
    ZK_CHECK_SIGNATURE(PREFIX##_Done, ZkDoneFn);                                       \
    ZK_CHECK_SIGNATURE(PREFIX##_Error, ZkErrorFn)

#define ZK_TRELBUS_ENTRIES(PREFIX)                                                          \
    ZK_EXPORT uint32_t PREFIX##_SetConfig(uint32_t handle, uint32_t baud, uint32_t parity,  \
                                          uint32_t two) {                                   \
        return zkdrv::SetConfig(handle, zkdrv::LineConfig{baud, parity, two});              \
    }                                                                                       \
    ZK_EXPORT uint32_t PREFIX##_Send(uint32_t handle, const uint32_t* request,              \
                                     uint32_t* reply1024, uint32_t* d1, uint32_t* status) { \
        return zkdrv::SendTrelbus(handle, request, reply1024, d1, status);                  \
    }                                                                                       \
    ZK_CHECK_SIGNATURE(PREFIX##_SetConfig, ZkSetConfigFn);                                  \
    ZK_CHECK_SIGNATURE(PREFIX##_Send, ZkSendFn)
