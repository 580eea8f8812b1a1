/*
 * Binary interface of the ZK interface driver libraries on 64-bit Linux.
 *
 * Every library is an ELF shared object with a DOS-style file name
 * ("ZKCOM.DLL", "ZK9010.DLL", ...) exporting seven C entry points named
 * <prefix>_<entry>, e.g. ZKCOM_Init or ZK9050U_Error. All integers are
 * uint32_t; references are pointers. This header is shared by the tool and
 * by every library, so any library that follows it can be dropped in.
 *
 *   Version, GetConfig  must exist; never called by the tool.
 *   Init                ZKCOM, ZKMCOM, ZK9040:  (handle*, slot0)
 *                       ZK9030, ZK9020:         (handle*)
 *                       ZK9050U:                (handle*, block16)
 *                       ZK9010:                 (handle*, block16, ipAddress)
 *                         A pointer does not fit a 32-bit slot, so the
 *                         zero-terminated Windows-1250 address travels as
 *                         the third argument; slot 0 of the block is 0,
 *                         slot 1 = UDP port, 2 = time-out ms, 3 = IP version.
 *   SetConfig           Trelbus-2: (handle, baud, parity, two)
 *                       ZKMCOM:    (handle, baud, parity, two, replyTimeoutMs)
 *                         parity: 0 none, 1 even, 2 odd.
 *   Send                Trelbus-2: (handle, request, reply1024, d1*, status*)
 *                       ZKMCOM:    (handle, request1024, count, receive1024,
 *                                   received*, status*)
 *   Done                (handle*)
 *   Error               (code, codeText1024) - fills slot 0.. with the
 *                       Windows-1250 text of any code below 100, 0-terminated.
 *
 * Results: 0 = success, 1..99 = the library's own error codes.
 */
#ifndef ZKDRIVER_H
#define ZKDRIVER_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define ZK_CODE_TEXT_SLOTS 1024u
#define ZK_BLOCK_SLOTS 16u

typedef uint32_t (*ZkVersionFn)(void);
typedef uint32_t (*ZkGetConfigFn)(void);

typedef uint32_t (*ZkInitSlotFn)(uint32_t* handle, uint32_t slot0);
typedef uint32_t (*ZkInitPlainFn)(uint32_t* handle);
typedef uint32_t (*ZkInitBlockFn)(uint32_t* handle, const uint32_t* block16);
typedef uint32_t (*ZkInitLanFn)(uint32_t* handle, const uint32_t* block16, const char* ipAddress);

typedef uint32_t (*ZkSetConfigFn)(uint32_t handle, uint32_t baud, uint32_t parity, uint32_t two);
typedef uint32_t (*ZkSetConfigModbusFn)(uint32_t handle, uint32_t baud, uint32_t parity,
                                        uint32_t two, uint32_t replyTimeoutMs);

typedef uint32_t (*ZkSendFn)(uint32_t handle, const uint32_t* request, uint32_t* reply1024,
                             uint32_t* d1, uint32_t* status);
typedef uint32_t (*ZkSendModbusFn)(uint32_t handle, const uint32_t* request1024, uint32_t count,
                                   uint32_t* receive1024, uint32_t* received, uint32_t* status);

typedef uint32_t (*ZkDoneFn)(uint32_t* handle);
typedef uint32_t (*ZkErrorFn)(uint32_t code, uint32_t* codeText1024);

#ifdef __cplusplus
}
#endif

#endif /* ZKDRIVER_H */
