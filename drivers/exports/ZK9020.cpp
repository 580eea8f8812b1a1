// "ZK9020.DLL": USB converter ZK-9020.
#include "DriverExport.h"
#include "platform/RuntimeFolder.h"

ZK_COMMON_ENTRIES(ZK9020);
ZK_TRELBUS_ENTRIES(ZK9020);

// Uses the same InitCard path as ZK9030 and differs only in the endpoint name asked of zkplatform.
ZK_EXPORT uint32_t ZK9020_Init(uint32_t* handle) {
    return zkdrv::InitCard(handle, zkplatform::UsbConverterEndpointName());
}
ZK_CHECK_SIGNATURE(ZK9020_Init, ZkInitPlainFn);
