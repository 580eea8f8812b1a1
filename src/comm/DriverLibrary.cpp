#include "comm/DriverLibrary.h"

#include <dlfcn.h>

#include <algorithm>

#include "LibraryCodes.h"
#include "comm/DriverLayer.h"
#include "platform/SharedObjectCheck.h"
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
    if (!zkplatform::IsCompleteSharedObject(path)) return nullptr;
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
    for (unsigned e = 0; e < kEntryCount; ++e) {
        const std::string name = std::string(prefix) + "_" + std::string(kEntryNames[e]);
        dlerror();
        void* symbol = dlsym(handle_, name.c_str());
        if (dlerror() != nullptr || symbol == nullptr) return false;
        entries_[e] = symbol;
    }
    return true;
}

std::uint32_t DriverLibrary::CallInit(InterfaceKind kind, std::uint32_t& handle,
                                      const DriverParamBlock& block) {
    switch (TraitsOf(kind).Init) {
        case InitCall::Slot:
            return Get<ZkInitSlotFn>(kEntryInit)(&handle, block[0]);
        case InitCall::Plain:
            return Get<ZkInitPlainFn>(kEntryInit)(&handle);
        case InitCall::LanBlock: {
            DriverParamBlock copy = block;
            copy[0] = 0;  // the address travels as its own argument
            return Get<ZkInitLanFn>(kEntryInit)(&handle, copy.data(), ipAddress_.c_str());
        }
        case InitCall::Block: {
            const DriverParamBlock copy = block;
            return Get<ZkInitBlockFn>(kEntryInit)(&handle, copy.data());
        }
    }
    return zkdrv::kEntryAbsent;
}

std::uint32_t DriverLibrary::Open(InterfaceKind kind, std::uint32_t& handle,
                                  const DriverParamBlock& block, std::string_view ipAddress) {
    const DriverParamBlock params = block;
    entries_.fill(nullptr);
    if (!IsInterfaceKind(kind)) return zkdrv::kEntryAbsent;

    // A library left loaded by a failed Init is replaced by the new one.
    Unload();
    handle_ = LoadLibraryFile(TraitsOf(kind).LibraryFile);
    if (handle_ == nullptr) return zkdrv::kLoadFailedBase + kind;
    if (!ResolveEntries(TraitsOf(kind).EntryPrefix)) {
        Unload();
        return zkdrv::kBadLibraryBase + kind;
    }
    ipAddress_ = Utf8ToWin1250(ipAddress);
    return CallInit(kind, handle, params);
}

std::uint32_t DriverLibrary::Configure(InterfaceKind kind, std::uint32_t handle, std::uint32_t baud,
                                       std::uint32_t parityCode, std::uint32_t two,
                                       std::uint32_t replyTimeoutMs) const {
    if (!IsInterfaceKind(kind) || entries_[kEntrySetConfig] == nullptr) return zkdrv::kEntryAbsent;
    if (IsModbusInterface(kind))
        return Get<ZkSetConfigModbusFn>(kEntrySetConfig)(handle, baud, parityCode, two,
                                                         replyTimeoutMs);
    return Get<ZkSetConfigFn>(kEntrySetConfig)(handle, baud, parityCode, two);
}

std::uint32_t DriverLibrary::Transfer(InterfaceKind kind, std::uint32_t handle,
                                      const SlotBuffer& request, SlotBuffer& reply,
                                      std::uint32_t& d1, std::uint32_t& status) const {
    if (!IsInterfaceKind(kind) || entries_[kEntrySend] == nullptr) return zkdrv::kEntryAbsent;
    if (!IsModbusInterface(kind))
        return Get<ZkSendFn>(kEntrySend)(handle, request.data(), reply.data(), &d1, &status);

    SlotBuffer modbusRequest{};
    std::copy_n(request.begin(), 12, modbusRequest.begin());
    SlotBuffer receive{};
    std::uint32_t count = 0;
    std::uint32_t error = 0;
    const std::uint32_t result = Get<ZkSendModbusFn>(kEntrySend)(handle, modbusRequest.data(), 12,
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

std::uint32_t DriverLibrary::Close(InterfaceKind kind, std::uint32_t& handle) {
    if (!IsInterfaceKind(kind) || entries_[kEntryDone] == nullptr) return zkdrv::kEntryAbsent;
    const std::uint32_t result = Get<ZkDoneFn>(kEntryDone)(&handle);
    Unload();
    return result;
}

std::uint32_t DriverLibrary::ErrorText(InterfaceKind kind, std::uint32_t code,
                                       CodeText& text) const {
    if (code < zkdrv::kFirstToolCode) {
        if (IsInterfaceKind(kind) && entries_[kEntryError] != nullptr) {
            // The library writes from slot 0; a fresh buffer keeps a short text
            // from inheriting the tail of an earlier one.
            text.fill(0);
            return Get<ZkErrorFn>(kEntryError)(code, text.data());
        }
        TextToCodes("", text);
        return zkdrv::kEntryAbsent;
    }
    TextToCodes(zkdrv::LibraryCodeText(code), text);
    return 0;
}

std::string DriverLibrary::ErrorString(InterfaceKind kind, std::uint32_t code) const {
    CodeText text{};
    ErrorText(kind, code, text);
    return CodesToText(text);
}

}  // namespace zk
