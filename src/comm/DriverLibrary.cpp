#include "comm/DriverLibrary.h"

#include <dlfcn.h>

#include <algorithm>

#include "comm/DriverLayer.h"
#include "comm/SharedObjectCheck.h"
#include "protocol/InterfaceTraits.h"
#include "protocol/Win1250.h"
#include "zkdriver.h"

namespace zk {
namespace {

// Resolution order of the entry points.
constexpr std::array<std::string_view, 7> kEntryNames{"Version", "Init", "SetConfig", "GetConfig",
                                                      "Send",    "Done", "Error"};

// Only by absolute path from the tool's (or the configured) folder, never by
// a plain name, which the platform would look up along its library search
// path (an empty element of which is the working folder). And only a whole
// shared object of this machine: one cut short is mapped all the same and
// kills the tool at its first use.
void* LoadLibraryFile(std::string_view fileName) {
    const std::string folder = DriverSearchFolder();
    if (folder.empty() || folder.front() != '/') return nullptr;
    const std::string path = folder + "/" + std::string(fileName);
    if (!IsCompleteSharedObject(path)) return nullptr;
    return dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
}

}  // namespace

DriverLibrary::~DriverLibrary() { Unload(); }

void DriverLibrary::Unload() {
    entries_.fill(nullptr);
    if (handle_ != nullptr) dlclose(handle_);
    handle_ = nullptr;
    ipAddress_.clear();
}

bool DriverLibrary::ResolveEntries(std::string_view prefix) {
    for (unsigned e = 0; e < eEntryCount; ++e) {
        const std::string name = std::string(prefix) + "_" + std::string(kEntryNames[e]);
        dlerror();
        void* symbol = dlsym(handle_, name.c_str());
        if (dlerror() != nullptr || symbol == nullptr) return false;
        entries_[e] = symbol;
    }
    return true;
}

std::uint32_t DriverLibrary::CallInit(unsigned kind, std::uint32_t& handle,
                                      const DriverParamBlock& block) {
    switch (kind) {
        case 0:
        case 1:
        case 5:
            return Get<ZkInitSlotFn>(eInit)(&handle, block[0]);
        case 2:
        case 3:
            return Get<ZkInitPlainFn>(eInit)(&handle);
        case 4: {
            DriverParamBlock copy = block;
            copy[0] = 0;  // the address travels as its own argument
            return Get<ZkInitLanFn>(eInit)(&handle, copy.data(), ipAddress_.c_str());
        }
        default: {
            const DriverParamBlock copy = block;
            return Get<ZkInitBlockFn>(eInit)(&handle, copy.data());
        }
    }
}

std::uint32_t DriverLibrary::Open(unsigned kind, std::uint32_t& handle,
                                  const DriverParamBlock& block, std::string_view ipAddress) {
    const DriverParamBlock params = block;
    entries_.fill(nullptr);
    if (!IsInterfaceKind(kind)) return kCodeEntryAbsent;

    // A library left loaded by a failed Init is replaced by the new one.
    Unload();
    handle_ = LoadLibraryFile(TraitsOf(static_cast<InterfaceKind>(kind)).libraryFile);
    if (handle_ == nullptr) return kCodeLoadFailedBase + kind;
    if (!ResolveEntries(TraitsOf(static_cast<InterfaceKind>(kind)).entryPrefix)) {
        Unload();
        return kCodeBadLibraryBase + kind;
    }
    ipAddress_ = Utf8ToWin1250(ipAddress);
    return CallInit(kind, handle, params);
}

std::uint32_t DriverLibrary::Configure(unsigned kind, std::uint32_t handle, std::uint32_t baud,
                                       std::uint32_t parityCode, std::uint32_t two,
                                       std::uint32_t replyTimeoutMs) const {
    if (!IsInterfaceKind(kind) || entries_[eSetConfig] == nullptr) return kCodeEntryAbsent;
    if (IsModbusInterface(kind))
        return Get<ZkSetConfigModbusFn>(eSetConfig)(handle, baud, parityCode, two, replyTimeoutMs);
    return Get<ZkSetConfigFn>(eSetConfig)(handle, baud, parityCode, two);
}

std::uint32_t DriverLibrary::Transfer(unsigned kind, std::uint32_t handle,
                                      const SlotBuffer& request, SlotBuffer& reply,
                                      std::uint32_t& d1, std::uint32_t& status) const {
    if (!IsInterfaceKind(kind) || entries_[eSend] == nullptr) return kCodeEntryAbsent;
    if (!IsModbusInterface(kind))
        return Get<ZkSendFn>(eSend)(handle, request.data(), reply.data(), &d1, &status);

    SlotBuffer modbusRequest{};
    std::copy_n(request.begin(), 12, modbusRequest.begin());
    SlotBuffer receive{};
    std::uint32_t count = 0;
    std::uint32_t error = 0;
    const std::uint32_t result = Get<ZkSendModbusFn>(eSend)(handle, modbusRequest.data(), 12,
                                                            receive.data(), &count, &error);
    d1 = 0;
    status = error;
    if (error == 0) {
        d1 = receive[7];
        // The count comes from the wire: whatever it says, stay inside both buffers.
        const std::uint32_t n = std::min<std::uint32_t>(
            ((receive[2] & 0xFF) << 8) | (receive[3] & 0xFF), kModbusMaxReplySlots);
        std::copy_n(receive.begin() + 8, n, reply.begin());
    }
    return result;
}

std::uint32_t DriverLibrary::Close(unsigned kind, std::uint32_t& handle) {
    if (!IsInterfaceKind(kind) || entries_[eDone] == nullptr) return kCodeEntryAbsent;
    const std::uint32_t result = Get<ZkDoneFn>(eDone)(&handle);
    Unload();
    return result;
}

std::uint32_t DriverLibrary::ErrorText(unsigned kind, std::uint32_t code, CodeText& text) const {
    if (code < 100) {
        if (IsInterfaceKind(kind) && entries_[eError] != nullptr) {
            // The library writes from slot 0; a fresh buffer keeps a short text
            // from inheriting the tail of an earlier one.
            text.fill(0);
            return Get<ZkErrorFn>(eError)(code, text.data());
        }
        TextToCodes("", text);
        return kCodeEntryAbsent;
    }
    const bool loadFailure =
        code >= kCodeLoadFailedBase && code < kCodeLoadFailedBase + kInterfaceKindCount;
    const bool badLibrary =
        code >= kCodeBadLibraryBase && code < kCodeBadLibraryBase + kInterfaceKindCount;
    if (loadFailure) {
        TextToCodes(
            "chyba inicializace knihovny " +
                std::string(
                    TraitsOf(static_cast<InterfaceKind>(code - kCodeLoadFailedBase)).libraryFile),
            text);
    } else if (badLibrary) {
        TextToCodes(
            "chybná knihovna " +
                std::string(
                    TraitsOf(static_cast<InterfaceKind>(code - kCodeBadLibraryBase)).libraryFile),
            text);
    } else {
        TextToCodes("neznámý chybový kód", text);
    }
    return 0;
}

std::string DriverLibrary::ErrorString(unsigned kind, std::uint32_t code) const {
    CodeText text{};
    ErrorText(kind, code, text);
    return CodesToText(text);
}

}  // namespace zk
