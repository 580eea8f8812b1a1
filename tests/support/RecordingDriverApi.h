/* Extra entry points of the recording test driver: the test programs what the
 * library answers and reads back every call it received. */
#ifndef RECORDING_DRIVER_API_H
#define RECORDING_DRIVER_API_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define REC_MAX_CALLS 64

typedef struct {
    char Entry[16];     /* "Init", "SetConfig", "Send", "Done", "Error" */
    uint32_t ArgCount;  /* arguments received, the handle pointer counting as one */
    uint32_t Args[6];   /* scalar arguments in order; pointers as 0 */
    uint32_t HandleIn;  /* *handle at Init/Done */
    uint32_t Block[16]; /* Init block copy (block forms) */
    uint32_t HasBlock;
    char IpAddress[64];   /* LAN Init third argument */
    uint32_t Request[16]; /* first request slots of Send */
} RecordedCall;

typedef void (*RecResetFn)(void);
typedef uint32_t (*RecCallCountFn)(void);
typedef const RecordedCall* (*RecCallFn)(uint32_t index);
/* Result of an entry ("Init", "SetConfig", "Send", "Done", "Error"). */
typedef void (*RecSetResultFn)(const char* entry, uint32_t result);
/* What Send reports: status variable, D1 variable, reply (Trelbus-2) or
 * receive (Modbus) slots, and the received count (Modbus). */
typedef void (*RecSetSendFn)(uint32_t status, uint32_t d1, const uint32_t* slots,
                             uint32_t slotCount, uint32_t received);
typedef void (*RecSetHandlesFn)(uint32_t initHandle, uint32_t doneHandle);

#ifdef __cplusplus
}
#endif

#endif
