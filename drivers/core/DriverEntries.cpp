/*
 * Implements the shared entry points. Each Init call opens a channel of its kind and registers it
 * through InitWith. SetConfig, SendTrelbus and SendModbus look up the handle, hold that channel's
 * lock for one Configure or Exchange, and copy between the caller's 32-bit slots and byte arrays,
 * one byte per slot. Done removes the handle, and Error writes a code's text. The Send calls also
 * copy their result into *status.
 */
#include "DriverEntries.h"

#include <array>
#include <cstring>

#include "HandleTable.h"
#include "LanConverterSocket.h"
#include "LibraryCodes.h"
#include "ModbusRtuChannel.h"
#include "TrelbusSerialChannel.h"
#include "VirtualCardSocket.h"
#include "platform/RuntimeFolder.h"
#include "protocol/WireFormat.h"
#include "zkdriver.h"

namespace zkdrv {
namespace {

constexpr std::uint32_t kMaxIsaBase = 0xFFF;
constexpr std::uint32_t kEuartControllers = 4;
constexpr std::size_t kMaxHostLength = 255;
constexpr std::size_t kReceiveSlots = 1024;

constexpr std::size_t kTrelbusD1 = 3;
constexpr std::size_t kTrelbusD2 = 4;
constexpr std::size_t kTrelbusDataReplySlots = 4;  // D2..D5

// Writes the code into *status when a status pointer is given and returns it, so the return value
// and *status always agree.
std::uint32_t Report(std::uint32_t* status, std::uint32_t code) {
    if (status != nullptr) *status = code;
    return code;
}

// The channel of a handle, or the code that says why there is none.
std::uint32_t Lookup(std::uint32_t handle, std::shared_ptr<OpenChannel>& open) {
    // The table never issues 0, so 0 means Init never succeeded or Done has cleared the handle. It
    // reports kNotInitialised rather than kUnknownHandle.
    if (handle == 0) return kNotInitialised;
    open = handles::Find(handle);
    return open ? kOk : kUnknownHandle;
}

}  // namespace

std::uint32_t InitWith(std::uint32_t* handle, std::uint32_t opened,
                       std::unique_ptr<Channel> channel) {
    // Checked before *handle is cleared, because clearing needs a valid pointer.
    if (handle == nullptr) return kInvalidParameter;
    *handle = 0;
    // An opening failure passes through unchanged. A null channel reported as kOk counts as
    // kInvalidParameter, and a full table gives kTooManyConnections.
    if (opened != kOk) return opened;
    if (!channel) return kInvalidParameter;
    const std::uint32_t added = handles::Add(std::move(channel));
    if (added == 0) return kTooManyConnections;
    *handle = added;
    return kOk;
}

std::uint32_t InitTrelbusCom(std::uint32_t* handle, std::uint32_t comPort) {
    // Checked before the port is opened, so no port is opened only to be dropped.
    if (handle == nullptr) return kInvalidParameter;
    std::unique_ptr<Channel> channel;
    const std::uint32_t opened = OpenTrelbusSerial(comPort, channel);
    return InitWith(handle, opened, std::move(channel));
}

std::uint32_t InitModbusCom(std::uint32_t* handle, std::uint32_t comPort) {
    if (handle == nullptr) return kInvalidParameter;
    std::unique_ptr<Channel> channel;
    const std::uint32_t opened = OpenModbusRtu(comPort, channel);
    return InitWith(handle, opened, std::move(channel));
}

std::uint32_t InitCard(std::uint32_t* handle, const std::string& endpointName) {
    if (handle == nullptr) return kInvalidParameter;
    std::unique_ptr<Channel> channel;
    const std::uint32_t opened = OpenVirtualCard(endpointName, channel);
    return InitWith(handle, opened, std::move(channel));
}

std::uint32_t InitIsaCard(std::uint32_t* handle, std::uint32_t baseAddress) {
    // Passing a null channel through InitWith clears *handle and returns the code.
    if (baseAddress > kMaxIsaBase) return InitWith(handle, kInvalidParameter, nullptr);
    return InitCard(handle, zkplatform::IsaCardEndpointName(baseAddress));
}

std::uint32_t InitEuartCard(std::uint32_t* handle, const std::uint32_t* block16) {
    // Slot 3 selects the controller, and only 0 to 3 are accepted.
    if (block16 == nullptr || block16[3] >= kEuartControllers)
        return InitWith(handle, kInvalidParameter, nullptr);
    return InitCard(handle, zkplatform::EuartEndpointName(block16[3]));
}

std::uint32_t InitLanConverter(std::uint32_t* handle, const std::uint32_t* block16,
                               const char* ipAddress) {
    if (block16 == nullptr || ipAddress == nullptr)
        return InitWith(handle, kInvalidParameter, nullptr);
    // strnlen reads at most 256 bytes. A 255-character host is accepted, and anything longer gets
    // kInvalidParameter.
    const std::size_t length = strnlen(ipAddress, kMaxHostLength + 1);
    if (length > kMaxHostLength) return InitWith(handle, kInvalidParameter, nullptr);
    // Slots 1 to 3 become port, time-out and IP version. OpenLanConverter checks their ranges.
    LanConverterAddress address{std::string(ipAddress, length), block16[1], block16[2], block16[3]};
    std::unique_ptr<Channel> channel;
    const std::uint32_t opened = OpenLanConverter(address, channel);
    return InitWith(handle, opened, std::move(channel));
}

std::uint32_t SetConfig(std::uint32_t handle, const LineConfig& config) {
    std::shared_ptr<OpenChannel> open;
    if (const std::uint32_t code = Lookup(handle, open); code != kOk) return code;
    // Remove resets Channel under this same lock, so a null Channel here means the handle was
    // closed after the lookup.
    std::lock_guard busy(open->Lock);
    return open->Channel ? open->Channel->Configure(config) : kUnknownHandle;
}

std::uint32_t SendTrelbus(std::uint32_t handle, const std::uint32_t* request,
                          std::uint32_t* reply1024, std::uint32_t* d1, std::uint32_t* status) {
    if (request == nullptr || reply1024 == nullptr || d1 == nullptr || status == nullptr)
        return Report(status, kInvalidParameter);
    *d1 = 0;
    std::shared_ptr<OpenChannel> open;
    if (const std::uint32_t code = Lookup(handle, open); code != kOk) return Report(status, code);

    std::array<std::uint8_t, zkwire::kFrameSize> frame{};
    // Only the low byte of each of the first kFrameSize request slots is used.
    for (std::size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<std::uint8_t>(request[i]);
    std::array<std::uint8_t, zkwire::kFrameSize> answer{};
    std::size_t received = 0;
    std::uint32_t code = kUnknownHandle;
    {
        // The lock covers only the exchange, so calls on other handles are not held up.
        std::lock_guard busy(open->Lock);
        if (open->Channel) code = open->Channel->Exchange(frame, answer, received);
    }
    if (code != kOk) return Report(status, code);

    *d1 = answer[kTrelbusD1];
    for (std::size_t i = 0; i < kTrelbusDataReplySlots; ++i) reply1024[i] = answer[kTrelbusD2 + i];
    return Report(status, kOk);
}

std::uint32_t SendModbus(std::uint32_t handle, const std::uint32_t* request1024,
                         std::uint32_t count, std::uint32_t* receive1024, std::uint32_t* received,
                         std::uint32_t* status) {
    // These checks come before the lookup, so a malformed request gets kInvalidParameter even on a
    // closed handle. Slot 1's low byte must be the tunnel function code.
    if (request1024 == nullptr || receive1024 == nullptr || received == nullptr ||
        status == nullptr || count != kModbusRequestSize ||
        (request1024[1] & 0xFF) != zkwire::kModbusFunction)
        return Report(status, kInvalidParameter);
    *received = 0;
    std::shared_ptr<OpenChannel> open;
    if (const std::uint32_t code = Lookup(handle, open); code != kOk) return Report(status, code);

    std::array<std::uint8_t, kModbusRequestSize> pdu{};
    for (std::size_t i = 0; i < pdu.size(); ++i) pdu[i] = static_cast<std::uint8_t>(request1024[i]);
    // There is one byte for each of the 1024 receive slots.
    std::array<std::uint8_t, kReceiveSlots> answer{};
    std::size_t length = 0;
    std::uint32_t code = kUnknownHandle;
    {
        std::lock_guard busy(open->Lock);
        if (open->Channel) code = open->Channel->Exchange(pdu, answer, length);
    }
    if (code != kOk) return Report(status, code);

    // Only the received bytes are copied, and later slots keep their old contents.
    for (std::size_t i = 0; i < length; ++i) receive1024[i] = answer[i];
    *received = static_cast<std::uint32_t>(length);
    return Report(status, kOk);
}

std::uint32_t Done(std::uint32_t* handle) {
    if (handle == nullptr) return kInvalidParameter;
    if (*handle == 0) return kNotInitialised;
    // After a failure *handle keeps its value, and it is cleared only once the table has dropped
    // the entry.
    if (!handles::Remove(*handle)) return kUnknownHandle;
    *handle = 0;
    return kOk;
}

std::uint32_t Error(std::uint32_t code, std::uint32_t* codeText1024) {
    // For codes of 100 or more the text is still written, but the result is kInvalidParameter.
    return WriteCodeText(code, codeText1024);
}

}  // namespace zkdrv
