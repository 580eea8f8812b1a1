#include "comm/DriverLayer.h"

#include <dlfcn.h>

#include <algorithm>
#include <array>
#include <atomic>

#include "comm/ExchangeArbiter.h"
#include "comm/SharedObjectCheck.h"
#include "core/ExecutableFolder.h"
#include "protocol/InterfaceTraits.h"
#include "protocol/Win1250.h"
#include "zkdriver.h"

namespace zk {
namespace {

// Resolution order of the entry points.
enum Entry { eVersion, eInit, eSetConfig, eGetConfig, eSend, eDone, eError, eEntryCount };
constexpr std::array<std::string_view, eEntryCount> kEntryNames{
    "Version", "Init", "SetConfig", "GetConfig", "Send", "Done", "Error"};

// The one loaded library, process-wide.
struct DriverLibrary {
    void* handle = nullptr;
    std::array<void*, eEntryCount> entries{};
    std::string ipAddress;  // Windows-1250, alive while loaded

    void ClearEntries() { entries.fill(nullptr); }

    void Unload() {
        ClearEntries();
        if (handle != nullptr) dlclose(handle);
        handle = nullptr;
        ipAddress.clear();
    }

    template <typename Fn>
    Fn Get(Entry entry) const {
        return reinterpret_cast<Fn>(entries[entry]);
    }
};

DriverLibrary& Library() {
    static DriverLibrary library;
    return library;
}

std::atomic<std::uint64_t>& Generation() {
    static std::atomic<std::uint64_t> generation{1};
    return generation;
}

std::string& SearchFolder() {
    static std::string folder;
    return folder;
}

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

bool ResolveEntries(DriverLibrary& library, std::string_view prefix) {
    for (unsigned e = 0; e < eEntryCount; ++e) {
        const std::string name = std::string(prefix) + "_" + std::string(kEntryNames[e]);
        dlerror();
        void* symbol = dlsym(library.handle, name.c_str());
        if (dlerror() != nullptr || symbol == nullptr) return false;
        library.entries[e] = symbol;
    }
    return true;
}

std::uint32_t CallInit(unsigned kind, DriverLibrary& library, std::uint32_t& handle,
                       const DriverParamBlock& block) {
    switch (kind) {
        case 0:
        case 1:
        case 5:
            return library.Get<ZkInitSlotFn>(eInit)(&handle, block[0]);
        case 2:
        case 3:
            return library.Get<ZkInitPlainFn>(eInit)(&handle);
        case 4: {
            DriverParamBlock copy = block;
            copy[0] = 0;  // the address travels as its own argument
            return library.Get<ZkInitLanFn>(eInit)(&handle, copy.data(), library.ipAddress.c_str());
        }
        default: {
            const DriverParamBlock copy = block;
            return library.Get<ZkInitBlockFn>(eInit)(&handle, copy.data());
        }
    }
}

}  // namespace

std::string_view DriverFileName(unsigned kind) {
    return IsInterfaceKind(kind) ? TraitsOf(static_cast<InterfaceKind>(kind)).libraryFile
                                 : std::string_view{};
}

void SetDriverSearchFolder(std::string folder) { SearchFolder() = std::move(folder); }

std::string DriverSearchFolder() {
    return SearchFolder().empty() ? ExecutableFolder() : SearchFolder();
}

bool DriverLoaded() {
    const ExchangeArbiter::Turn turn(ConnectionArbiter());
    return Library().handle != nullptr;
}

std::uint64_t DriverGeneration() { return Generation().load(); }

std::uint32_t DriverOpen(unsigned kind, std::uint32_t& handle, const DriverParamBlock& block,
                         std::string_view ipAddress) {
    const ExchangeArbiter::Turn turn(ConnectionArbiter());
    ++Generation();
    const DriverParamBlock params = block;
    DriverLibrary& library = Library();
    library.ClearEntries();
    if (!IsInterfaceKind(kind)) return kCodeEntryAbsent;

    // A library left loaded by a failed Init is replaced by the new one.
    library.Unload();
    library.handle = LoadLibraryFile(TraitsOf(static_cast<InterfaceKind>(kind)).libraryFile);
    if (library.handle == nullptr) return kCodeLoadFailedBase + kind;
    if (!ResolveEntries(library, TraitsOf(static_cast<InterfaceKind>(kind)).entryPrefix)) {
        library.Unload();
        return kCodeBadLibraryBase + kind;
    }
    library.ipAddress = Utf8ToWin1250(ipAddress);
    return CallInit(kind, library, handle, params);
}

std::uint32_t DriverConfigure(unsigned kind, std::uint32_t handle, std::uint32_t baud,
                              std::uint32_t parityCode, std::uint32_t two,
                              std::uint32_t replyTimeoutMs) {
    const ExchangeArbiter::Turn turn(ConnectionArbiter());
    const DriverLibrary& library = Library();
    if (!IsInterfaceKind(kind) || library.entries[eSetConfig] == nullptr) return kCodeEntryAbsent;
    if (IsModbusInterface(kind))
        return library.Get<ZkSetConfigModbusFn>(eSetConfig)(handle, baud, parityCode, two,
                                                            replyTimeoutMs);
    return library.Get<ZkSetConfigFn>(eSetConfig)(handle, baud, parityCode, two);
}

std::uint32_t DriverTransfer(unsigned kind, std::uint32_t handle, const SlotBuffer& request,
                             SlotBuffer& reply, std::uint32_t& d1, std::uint32_t& status) {
    const ExchangeArbiter::Turn turn(ConnectionArbiter());
    const DriverLibrary& library = Library();
    if (!IsInterfaceKind(kind) || library.entries[eSend] == nullptr) return kCodeEntryAbsent;
    if (!IsModbusInterface(kind))
        return library.Get<ZkSendFn>(eSend)(handle, request.data(), reply.data(), &d1, &status);

    SlotBuffer modbusRequest{};
    std::copy_n(request.begin(), 12, modbusRequest.begin());
    SlotBuffer receive{};
    std::uint32_t count = 0;
    std::uint32_t error = 0;
    const std::uint32_t result = library.Get<ZkSendModbusFn>(eSend)(
        handle, modbusRequest.data(), 12, receive.data(), &count, &error);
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

std::uint32_t DriverClose(unsigned kind, std::uint32_t& handle) {
    const ExchangeArbiter::Turn turn(ConnectionArbiter());
    DriverLibrary& library = Library();
    if (!IsInterfaceKind(kind) || library.entries[eDone] == nullptr) return kCodeEntryAbsent;
    const std::uint32_t result = library.Get<ZkDoneFn>(eDone)(&handle);
    library.Unload();
    ++Generation();
    return result;
}

std::uint32_t DriverErrorText(unsigned kind, std::uint32_t code, CodeText& text) {
    const ExchangeArbiter::Turn turn(ConnectionArbiter());
    if (code < 100) {
        const DriverLibrary& library = Library();
        if (IsInterfaceKind(kind) && library.entries[eError] != nullptr) {
            // The library writes from slot 0; a fresh buffer keeps a short text
            // from inheriting the tail of an earlier one.
            text.fill(0);
            return library.Get<ZkErrorFn>(eError)(code, text.data());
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

std::string DriverErrorString(unsigned kind, std::uint32_t code) {
    CodeText text{};
    DriverErrorText(kind, code, text);
    return CodesToText(text);
}

}  // namespace zk
