/* A driver library for tests: answers as programmed and records every call.
 * Built once per library name; ZK_PREFIX selects the exported names and
 * ZK_INIT_FORM / ZK_MODBUS the family's signatures. */
#include <stdio.h>
#include <string.h>

#include "RecordingDriverApi.h"
#include "zkdriver.h"

#define EXPORT __attribute__((visibility("default")))
#define CAT2(a, b) a##_##b
#define CAT(a, b) CAT2(a, b)
#define ENTRY(name) CAT(ZK_PREFIX, name)

static RecordedCall calls[REC_MAX_CALLS];
static uint32_t callCount;
static uint32_t initResult, setConfigResult, sendResult, doneResult, errorResult;
static uint32_t sendStatus, sendD1, sendReceived, sendSlotCount;
static uint32_t sendSlots[1024];
static uint32_t initHandle = 0x1234, doneHandle = 0;

static RecordedCall* Record(const char* entry) {
    static RecordedCall overflow;
    RecordedCall* call = callCount < REC_MAX_CALLS ? &calls[callCount++] : &overflow;
    memset(call, 0, sizeof *call);
    snprintf(call->Entry, sizeof call->Entry, "%s", entry);
    return call;
}

EXPORT void Rec_Reset(void) {
    callCount = 0;
    initResult = setConfigResult = sendResult = doneResult = errorResult = 0;
    sendStatus = sendD1 = sendReceived = sendSlotCount = 0;
    memset(sendSlots, 0, sizeof sendSlots);
    initHandle = 0x1234;
    doneHandle = 0;
}
EXPORT uint32_t Rec_CallCount(void) { return callCount; }
EXPORT const RecordedCall* Rec_Call(uint32_t index) {
    return index < callCount ? &calls[index] : NULL;
}
EXPORT void Rec_SetResult(const char* entry, uint32_t result) {
    if (strcmp(entry, "Init") == 0) initResult = result;
    if (strcmp(entry, "SetConfig") == 0) setConfigResult = result;
    if (strcmp(entry, "Send") == 0) sendResult = result;
    if (strcmp(entry, "Done") == 0) doneResult = result;
    if (strcmp(entry, "Error") == 0) errorResult = result;
}
EXPORT void Rec_SetSend(uint32_t status, uint32_t d1, const uint32_t* slots, uint32_t slotCount,
                        uint32_t received) {
    sendStatus = status;
    sendD1 = d1;
    sendReceived = received;
    sendSlotCount = slotCount > 1024 ? 1024 : slotCount;
    memcpy(sendSlots, slots, sendSlotCount * sizeof *slots);
}
EXPORT void Rec_SetHandles(uint32_t init, uint32_t done) {
    initHandle = init;
    doneHandle = done;
}

EXPORT uint32_t ENTRY(Version)(void) { return 1; }
#ifndef ZK_OMIT_GETCONFIG
EXPORT uint32_t ENTRY(GetConfig)(void) { return 0; }
#endif

#if ZK_INIT_FORM == 1 /* handle, slot 0 */
EXPORT uint32_t ENTRY(Init)(uint32_t* handle, uint32_t slot0) {
    RecordedCall* call = Record("Init");
    call->ArgCount = 2;
    call->HandleIn = *handle;
    call->Args[1] = slot0;
#elif ZK_INIT_FORM == 2 /* handle only */
EXPORT uint32_t ENTRY(Init)(uint32_t* handle) {
    RecordedCall* call = Record("Init");
    call->ArgCount = 1;
    call->HandleIn = *handle;
#elif ZK_INIT_FORM == 3 /* handle, block */
EXPORT uint32_t ENTRY(Init)(uint32_t* handle, const uint32_t* block) {
    RecordedCall* call = Record("Init");
    call->ArgCount = 2;
    call->HandleIn = *handle;
    call->HasBlock = 1;
    memcpy(call->Block, block, sizeof call->Block);
#else                   /* handle, block, IP address */
EXPORT uint32_t ENTRY(Init)(uint32_t* handle, const uint32_t* block, const char* ipAddress) {
    RecordedCall* call = Record("Init");
    call->ArgCount = 3;
    call->HandleIn = *handle;
    call->HasBlock = 1;
    memcpy(call->Block, block, sizeof call->Block);
    snprintf(call->IpAddress, sizeof call->IpAddress, "%s", ipAddress);
#endif
    if (initResult == 0) *handle = initHandle;
    return initResult;
}

#ifdef ZK_MODBUS
EXPORT uint32_t ENTRY(SetConfig)(uint32_t handle, uint32_t baud, uint32_t parity, uint32_t two,
                                 uint32_t timeout) {
    RecordedCall* call = Record("SetConfig");
    call->ArgCount = 5;
    uint32_t args[5] = {handle, baud, parity, two, timeout};
    memcpy(call->Args, args, sizeof args);
    return setConfigResult;
}
EXPORT uint32_t ENTRY(Send)(uint32_t handle, const uint32_t* request, uint32_t count,
                            uint32_t* receive, uint32_t* received, uint32_t* status) {
    RecordedCall* call = Record("Send");
    call->ArgCount = 6;
    call->Args[0] = handle;
    call->Args[2] = count;
    memcpy(call->Request, request, sizeof call->Request);
    memcpy(receive, sendSlots, sendSlotCount * sizeof *receive);
    *received = sendReceived;
    *status = sendStatus;
    return sendResult;
}
#else
EXPORT uint32_t ENTRY(SetConfig)(uint32_t handle, uint32_t baud, uint32_t parity, uint32_t two) {
    RecordedCall* call = Record("SetConfig");
    call->ArgCount = 4;
    uint32_t args[4] = {handle, baud, parity, two};
    memcpy(call->Args, args, sizeof args);
    return setConfigResult;
}
EXPORT uint32_t ENTRY(Send)(uint32_t handle, const uint32_t* request, uint32_t* reply, uint32_t* d1,
                            uint32_t* status) {
    RecordedCall* call = Record("Send");
    call->ArgCount = 5;
    call->Args[0] = handle;
    memcpy(call->Request, request, sizeof call->Request);
    memcpy(reply, sendSlots, sendSlotCount * sizeof *reply);
    *d1 = sendD1;
    *status = sendStatus;
    return sendResult;
}
#endif

EXPORT uint32_t ENTRY(Done)(uint32_t* handle) {
    RecordedCall* call = Record("Done");
    call->ArgCount = 1;
    call->HandleIn = *handle;
    *handle = doneHandle;
    return doneResult;
}

/* Text "rec <code>", so tests can tell the library's text from the tool's. */
EXPORT uint32_t ENTRY(Error)(uint32_t code, uint32_t* text) {
    RecordedCall* call = Record("Error");
    call->ArgCount = 2;
    call->Args[0] = code;
    char buffer[32];
    int n = snprintf(buffer, sizeof buffer, "rec %u", code);
    for (int i = 0; i < n; ++i) text[i] = (unsigned char)buffer[i];
    text[n] = 0;
    return errorResult;
}
