// "ZK9040.DLL": ISA card ZK-9040 at an I/O base address.
#include "DriverExport.h"

ZK_COMMON_ENTRIES(ZK9040);
ZK_TRELBUS_ENTRIES(ZK9040);

ZK_EXPORT uint32_t ZK9040_Init(uint32_t* handle, uint32_t baseAddress) {
    return zkdrv::InitIsaCard(handle, baseAddress);
}
ZK_CHECK_SIGNATURE(ZK9040_Init, ZkInitSlotFn);
