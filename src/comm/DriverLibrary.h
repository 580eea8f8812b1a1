#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/CodeText.h"
#include "protocol/FrameData.h"
#include "protocol/InterfaceKind.h"

namespace zk {

using DriverParamBlock = std::array<std::uint32_t, 16>;

inline constexpr std::uint32_t kModbusMaxReplySlots = 1016;

// One loaded interface driver library and its seven entry points. The tool
// has one, process-wide (DriverLayer.h); a gateway has one per bus, each used
// by one thread. The same file loaded twice is one copy in the process whose
// connections are told apart by their handles.
// Every operation returns a code (LibraryCodes.h): 0 success, 1..99 the
// library's own codes, 10 entry point absent, 100..106 library cannot be
// loaded, 110..116 library lacks an entry point.
class DriverLibrary {
public:
    DriverLibrary() = default;
    ~DriverLibrary();  // unloads, without Done
    DriverLibrary(const DriverLibrary&) = delete;
    DriverLibrary& operator=(const DriverLibrary&) = delete;

    // Loads the interface's library, resolves its seven entry points and
    // calls its Init. `ipAddress` (UTF-8) is used by the LAN converter only;
    // its Windows-1250 copy is kept while the library is loaded.
    std::uint32_t Open(InterfaceKind kind, std::uint32_t& handle, const DriverParamBlock& block,
                       std::string_view ipAddress = {});
    std::uint32_t Configure(InterfaceKind kind, std::uint32_t handle, std::uint32_t baud,
                            std::uint32_t parityCode, std::uint32_t two,
                            std::uint32_t replyTimeoutMs) const;
    std::uint32_t Transfer(InterfaceKind kind, std::uint32_t handle, const SlotBuffer& request,
                           SlotBuffer& reply, std::uint32_t& d1, std::uint32_t& status) const;
    // Done, then the library is unloaded.
    std::uint32_t Close(InterfaceKind kind, std::uint32_t& handle);
    std::uint32_t ErrorText(InterfaceKind kind, std::uint32_t code, CodeText& text) const;
    // The text of a code as a UTF-8 string.
    std::string ErrorString(InterfaceKind kind, std::uint32_t code) const;

    // Loaded, open or not.
    bool Loaded() const { return handle_ != nullptr; }

private:
    enum Entry {
        kEntryVersion,
        kEntryInit,
        kEntrySetConfig,
        kEntryGetConfig,
        kEntrySend,
        kEntryDone,
        kEntryError,
        kEntryCount
    };

    void Unload();
    bool ResolveEntries(std::string_view prefix);
    std::uint32_t CallInit(InterfaceKind kind, std::uint32_t& handle,
                           const DriverParamBlock& block);
    template <typename Fn>
    Fn Get(Entry entry) const {
        return reinterpret_cast<Fn>(entries_[entry]);
    }

    void* handle_ = nullptr;
    std::array<void*, kEntryCount> entries_{};
    std::string ipAddress_;  // Windows-1250, alive while loaded
};

}  // namespace zk
