/*
 * Maps the platform's COM port lookup onto the library's result codes: a found port gives kOk with
 * `path` set, each refusal its own code, and any outcome not listed kInvalidParameter.
 */
#include "ComPortPath.h"

#include "LibraryCodes.h"
#include "platform/ComPortPath.h"

namespace zkdrv {

std::uint32_t ResolveComPort(unsigned port, std::string& path) {
    switch (zkplatform::FindComPort(port, path)) {
        case zkplatform::ComPortLookup::Found:
            return kOk;
        case zkplatform::ComPortLookup::BadPort:
            return kInvalidParameter;
        case zkplatform::ComPortLookup::RuntimeFolderUnsafe:
            return kRuntimeFolderUnsafe;
        case zkplatform::ComPortLookup::EndpointUnsafe:
            return kEndpointUnsafe;
    }
    return kInvalidParameter;
}

}  // namespace zkdrv
