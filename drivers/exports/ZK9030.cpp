// "ZK9030.DLL": PCI card ZK-9030.
#include "DriverExport.h"
#include "platform/RuntimeFolder.h"

ZK_COMMON_ENTRIES(ZK9030);
ZK_TRELBUS_ENTRIES(ZK9030);

// Differs from ZK9020's Init only in the endpoint name. The check below fails the build if the
// signature drifts from ZkInitPlainFn.
ZK_EXPORT uint32_t ZK9030_Init(uint32_t* handle) {
    return zkdrv::InitCard(handle, zkplatform::PciCardEndpointName());
}
ZK_CHECK_SIGNATURE(ZK9030_Init, ZkInitPlainFn);
