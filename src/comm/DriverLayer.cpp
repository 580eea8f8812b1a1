#include "comm/DriverLayer.h"

#include <atomic>

#include "comm/ExchangeArbiter.h"
#include "platform/ExecutableFolder.h"
#include "protocol/InterfaceTraits.h"

namespace zk {
namespace {

std::string& SearchFolder() {
    static std::string folder;
    return folder;
}

std::atomic<std::uint64_t>& Generation() {
    static std::atomic<std::uint64_t> generation{1};
    return generation;
}

}  // namespace

std::string_view DriverFileName(InterfaceKind kind) {
    return IsInterfaceKind(kind) ? TraitsOf(kind).libraryFile : std::string_view{};
}

void SetDriverSearchFolder(std::string folder) { SearchFolder() = std::move(folder); }

std::string DriverSearchFolder() {
    return SearchFolder().empty() ? zkplatform::ExecutableFolder() : SearchFolder();
}

DriverLibrary& ProcessDriverLibrary() {
    // Never destroyed: a library still loaded at exit stays mapped.
    static DriverLibrary* library = new DriverLibrary;
    return *library;
}

bool DriverLoaded() {
    const ExchangeArbiter::Turn turn(ConnectionArbiter());
    return ProcessDriverLibrary().Loaded();
}

std::uint64_t DriverGeneration() { return Generation().load(); }

std::uint32_t DriverOpen(InterfaceKind kind, std::uint32_t& handle, const DriverParamBlock& block,
                         std::string_view ipAddress) {
    const ExchangeArbiter::Turn turn(ConnectionArbiter());
    ++Generation();
    return ProcessDriverLibrary().Open(kind, handle, block, ipAddress);
}

std::uint32_t DriverConfigure(InterfaceKind kind, std::uint32_t handle, std::uint32_t baud,
                              std::uint32_t parityCode, std::uint32_t two,
                              std::uint32_t replyTimeoutMs) {
    const ExchangeArbiter::Turn turn(ConnectionArbiter());
    return ProcessDriverLibrary().Configure(kind, handle, baud, parityCode, two, replyTimeoutMs);
}

std::uint32_t DriverTransfer(InterfaceKind kind, std::uint32_t handle, const SlotBuffer& request,
                             SlotBuffer& reply, std::uint32_t& d1, std::uint32_t& status) {
    const ExchangeArbiter::Turn turn(ConnectionArbiter());
    return ProcessDriverLibrary().Transfer(kind, handle, request, reply, d1, status);
}

std::uint32_t DriverClose(InterfaceKind kind, std::uint32_t& handle) {
    const ExchangeArbiter::Turn turn(ConnectionArbiter());
    const std::uint32_t result = ProcessDriverLibrary().Close(kind, handle);
    ++Generation();
    return result;
}

std::uint32_t DriverErrorText(InterfaceKind kind, std::uint32_t code, CodeText& text) {
    const ExchangeArbiter::Turn turn(ConnectionArbiter());
    return ProcessDriverLibrary().ErrorText(kind, code, text);
}

std::string DriverErrorString(InterfaceKind kind, std::uint32_t code) {
    const ExchangeArbiter::Turn turn(ConnectionArbiter());
    return ProcessDriverLibrary().ErrorString(kind, code);
}

}  // namespace zk
