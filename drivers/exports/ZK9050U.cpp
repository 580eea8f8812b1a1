// "ZK9050U.DLL": PCI card ZK-9050U with four EUART controllers.
#include "DriverExport.h"

ZK_COMMON_ENTRIES(ZK9050U);
ZK_TRELBUS_ENTRIES(ZK9050U);

ZK_EXPORT uint32_t ZK9050U_Init(uint32_t* handle, const uint32_t* block16) {
    return zkdrv::InitEuartCard(handle, block16);
}
ZK_CHECK_SIGNATURE(ZK9050U_Init, ZkInitBlockFn);
