// "ZKCOM.DLL": Trelbus-2 on a standard COM port.
#include "DriverExport.h"

ZK_COMMON_ENTRIES(ZKCOM);
ZK_TRELBUS_ENTRIES(ZKCOM);

ZK_EXPORT uint32_t ZKCOM_Init(uint32_t* handle, uint32_t comPort) {
    return zkdrv::InitTrelbusCom(handle, comPort);
}
ZK_CHECK_SIGNATURE(ZKCOM_Init, ZkInitSlotFn);
