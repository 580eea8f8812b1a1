/*
 * Opens the record's interface through the driver layer, sets its line, has the module identify
 * itself and writes the outcome into the TData record, passing each step's text to an optional
 * sink. ConnectTo is the entry point: it closes a usable connection, builds the parameter block
 * with DriverParamsOf and hands over to SetUpConnection. SetUpConnection stops at the first
 * failing stage and closes what it opened through CloseConnection.
 */
#include "comm/ConnectionSetup.h"

#include <algorithm>

#include "comm/ModuleIdentity.h"
#include "comm/ModuleLink.h"
#include "core/NumberText.h"
#include "core/PrintableText.h"

namespace zk {
namespace {

constexpr const char* kTextFailurePrefix = "Chyba inicializace připojení - ";
constexpr const char* kTextSuccessPrefix = "Připojení úspěšně inicializováno. Připojen modul   ";
constexpr const char* kTextStatusOk = "V pořádku";

// A caller may pass an empty sink, and the texts are then dropped.
void Show(const StatusSink& show, const std::string& text) {
    if (show) show(text);
}

}  // namespace

// The handle is passed by reference so that the value DriverClose leaves in it is copied back into
// the record.
void CloseConnection(TData& data, std::uint32_t& handle) {
    DriverClose(data.InterfaceType, handle);
    data.DriverHandle = handle;
    data.Connected = false;
}

DriverParamBlock DriverParamsOf(const TData& data) {
    DriverParamBlock block{};
    switch (data.InterfaceType) {
        case ikCom:
        case ikModbusCom:
            block[0] = data.ComPort;
            break;
        case ikIsaCard:
            block[0] = data.IsaBaseAddress;
            break;
        case ikLanConverter:
            // Slot 0 stays 0: the address text travels to Init as its own argument.
            block[1] = data.UdpPort;
            // A stored time-out of 300 goes out as kMinUdpTimeoutMs, and a larger one passes
            // unchanged.
            block[2] = std::max(data.UdpTimeout, kMinUdpTimeoutMs);
            // Any IpVersion other than 6, including 0, selects version 4.
            block[3] = data.IpVersion == 6 ? 6u : 4u;
            break;
        case ikPciEuartCard:
            block[3] = static_cast<std::uint32_t>(data.EuartController);
            break;
        default:
            break;
    }
    return block;
}

SetUpResult SetUpConnection(TData& d, std::uint32_t& handle, const ConnectionTarget& target,
                            const StatusSink& show, const IdentifyStep& identify) {
    SetUpResult result;
    result.Code = DriverOpen(d.InterfaceType, handle, d.DriverParams, d.IpAddress);
    // The text is fetched for code 0 too; a later stage overwrites it, and the success path clears
    // it.
    result.Text = DriverErrorString(d.InterfaceType, result.Code);
    if (result.Code != 0) {
        Show(show, kTextFailurePrefix + result.Text);
        d.Connected = false;
        return result;
    }
    d.Connected = true;

    result.Stage = SetUpStage::Configure;
    // An explicit reply time-out wins; otherwise the time-out follows the speed index.
    const std::uint32_t timeout =
        target.ReplyTimeoutMs.value_or(ReplyTimeoutFor(target.SpeedIndex));
    result.Code = DriverConfigure(d.InterfaceType, handle, BaudFromIndex(target.SpeedIndex),
                                  ParityCode(target.ParityIndex), 2, timeout);
    result.Text = DriverErrorString(d.InterfaceType, result.Code);
    if (result.Code != 0) {
        Show(show, kTextFailurePrefix + result.Text);
        CloseConnection(d, handle);
        return result;
    }

    // The handle is the record's only once the module has answered.
    result.Stage = SetUpStage::Identify;
    // A scratch record holding only the kind and the new handle feeds the link, so the caller's
    // record keeps its old DriverHandle until identification succeeds.
    TData line;
    line.InterfaceType = d.InterfaceType;
    line.DriverHandle = handle;
    DriverModuleLink link(line, target.Address);
    const IdentifyResult identified = identify ? identify(link) : IdentifyModule(link);
    if (!identified.Ok()) {
        result.Code = identified.Status;
        result.Text = identified.Text;
        Show(show, result.Text);
        CloseConnection(d, handle);
        return result;
    }

    // Resets the code and the text, so a successful result carries no library text.
    result = {SetUpStage::Connected, 0, {}};
    d.ModuleName = IdentificationText(identified.Identity);
    Show(show, kTextSuccessPrefix + PrintableText(d.ModuleName));
    d.ModuleAddress = target.Address;
    d.BaudRate = BaudFromIndex(target.SpeedIndex);
    d.Parity = static_cast<std::uint8_t>(target.ParityIndex);
    d.ConnectionStatusText = kTextStatusOk;
    d.DriverHandle = handle;
    return result;
}

SetUpResult ConnectTo(TData& data, const ConnectionTarget& target, const StatusSink& show,
                      const IdentifyStep& identify) {
    std::uint32_t handle = data.DriverHandle;
    // This is skipped when the record holds no usable connection; either way `handle` then goes to
    // DriverOpen, which fills it.
    if (ConnectionUsable(data)) CloseConnection(data, handle);
    Show(show, kConnectingText);
    data.DriverParams = DriverParamsOf(data);
    return SetUpConnection(data, handle, target, show, identify);
}

}  // namespace zk
