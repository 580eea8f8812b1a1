// "ZK9010.DLL": LAN converter ZK-9010 over UDP.
#include "DriverExport.h"

ZK_COMMON_ENTRIES(ZK9010);
ZK_TRELBUS_ENTRIES(ZK9010);

// The block and the address text go unchanged to InitLanConverter.
ZK_EXPORT uint32_t ZK9010_Init(uint32_t* handle, const uint32_t* block16, const char* ipAddress) {
    return zkdrv::InitLanConverter(handle, block16, ipAddress);
}
ZK_CHECK_SIGNATURE(ZK9010_Init, ZkInitLanFn);
