#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "comm/DriverLayer.h"
#include "comm/LineSettings.h"
#include "comm/ModuleIdentity.h"
#include "core/TData.h"

namespace zk {

// The connection set-up that the connection window, the module scan and zkctl
// share: open the record's interface, set the line, identify the module and
// record the outcome in TData.

inline constexpr const char* kConnectingText = "Probíhá inicializace připojení";

// The module and the line of one set-up.
struct ConnectionTarget {
    std::uint8_t Address = 1;
    int SpeedIndex = kDefaultBaudIndex;  // speed list position (= BaudCode)
    int ParityIndex = 0;                 // parity list position
    // DriverConfigure's reply time-out; unset: ReplyTimeoutFor(SpeedIndex).
    std::optional<std::uint32_t> ReplyTimeoutMs;
};

// How a set-up asks the module for its identification; unset: IdentifyModule.
using IdentifyStep = std::function<IdentifyResult(ModuleLink&)>;

// Where a set-up ended.
enum class SetUpStage { Open, Configure, Identify, Connected };

struct SetUpResult {
    SetUpStage Stage = SetUpStage::Open;
    std::uint32_t Code = 0;  // the failing call's code
    std::string Text;        // its library text

    bool Ok() const { return Stage == SetUpStage::Connected; }
};

// Where the set-up's texts go (the connection window's Panel1).
using StatusSink = std::function<void(const std::string&)>;

// Closes the record's library: the handle as the library left it, no connection.
void CloseConnection(TData& data, std::uint32_t& handle);

// The parameter block of the record's interface settings, as the connection
// window builds it from its fields (a UDP time-out below 1000 ms is raised;
// the IP version is 6 only when the record says so).
DriverParamBlock DriverParamsOf(const TData& data);

// From DriverOpen on, with the record's interface and DriverParams: opens
// the library, sets the line, asks for the three identification parts. On
// success the record holds the connection (handle, address, speed, parity,
// ModuleName, "V pořádku"); a failure closes what was opened and leaves the
// record's connection fields as they were. Texts are shown as the connection
// window shows them.
SetUpResult SetUpConnection(TData& data, std::uint32_t& handle, const ConnectionTarget& target,
                            const StatusSink& show, const IdentifyStep& identify = {});

// The whole set-up from the interface settings the record holds: closes an
// open connection, shows kConnectingText, builds the parameter block and runs
// SetUpConnection.
SetUpResult ConnectTo(TData& data, const ConnectionTarget& target, const StatusSink& show,
                      const IdentifyStep& identify = {});

}  // namespace zk
