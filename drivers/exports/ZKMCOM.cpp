// "ZKMCOM.DLL": Modbus RTU on a standard COM port, Trelbus-2 frames in function 69.
#include "DriverExport.h"

// Only the common entries come from a macro. SetConfig and Send here take a reply time-out and a
// request count, so they are written out below.
ZK_COMMON_ENTRIES(ZKMCOM);

ZK_EXPORT uint32_t ZKMCOM_Init(uint32_t* handle, uint32_t comPort) {
    return zkdrv::InitModbusCom(handle, comPort);
}

ZK_EXPORT uint32_t ZKMCOM_SetConfig(uint32_t handle, uint32_t baud, uint32_t parity, uint32_t two,
                                    uint32_t replyTimeoutMs) {
    // The fourth LineConfig field carries the reply time-out that the Modbus channel's Configure
    // checks against 1..60000 ms.
    return zkdrv::SetConfig(handle, zkdrv::LineConfig{baud, parity, two, replyTimeoutMs});
}

ZK_EXPORT uint32_t ZKMCOM_Send(uint32_t handle, const uint32_t* request1024, uint32_t count,
                               uint32_t* receive1024, uint32_t* received, uint32_t* status) {
    return zkdrv::SendModbus(handle, request1024, count, receive1024, received, status);
}

ZK_CHECK_SIGNATURE(ZKMCOM_Init, ZkInitSlotFn);
ZK_CHECK_SIGNATURE(ZKMCOM_SetConfig, ZkSetConfigModbusFn);
ZK_CHECK_SIGNATURE(ZKMCOM_Send, ZkSendModbusFn);
