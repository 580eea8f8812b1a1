/*
 * Builds a command's connection settings from the settings file and the command-line options, then
 * opens and identifies the module over them. ResolveConnection fills the TData that
 * ModuleConnection::Open later reads. Any option it cannot accept stops the command with a usage
 * or file exit code and a Czech problem text. Open connects through ConnectTo and identifies the
 * module through a retrying link. On success it keeps a driver link wrapped in a retrying link,
 * which every later exchange uses. The destructor closes the driver when ConnectionUsable says so.
 */
#include "cli/Connection.h"

#include <sys/stat.h>

#include <optional>

#include "cli/Zkctl.h"
#include "comm/ConnectionSetup.h"
#include "comm/DriverLayer.h"
#include "comm/InterfaceNames.h"
#include "comm/LineSettings.h"
#include "core/NumberText.h"
#include "core/PrintableText.h"
#include "core/SettingsFile.h"
#include "protocol/BaudCode.h"
#include "protocol/InterfaceTraits.h"

namespace zk::cli {
namespace {

// True only for an existing path that is a directory; a failing stat counts as not a folder.
bool IsFolder(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Stores the message for the caller and passes the exit code through, so each refusal is a single
// return.
int Refuse(int code, std::string& problem, std::string text) {
    problem = std::move(text);
    return code;
}

// --port: the COM port, the ISA base address or the EUART controller.
int ApplyPort(const Options& o, TData& data, std::string& problem) {
    switch (data.InterfaceType) {
        case ikCom:
        case ikModbusCom: {
            const auto port = ParseInteger(o.Port);
            if (!port || *port < 1 || *port > 255)
                return Refuse(kExitUsage, problem, "číslo portu COMx musí být 1-255");
            data.ComPort = static_cast<std::uint8_t>(*port);
            return kExitOk;
        }
        // A three-character base such as "300", or "0x300", becomes "300h" before IsaBaseFromText.
        // Any other form is passed to it unchanged.
        case ikIsaCard: {
            std::string text = o.Port;
            if (text.size() == 3) text += "h";
            if (text.rfind("0x", 0) == 0 && text.size() == 5) text = text.substr(2) + "h";
            data.IsaBaseAddress = IsaBaseFromText(text);
            return kExitOk;
        }
        case ikPciEuartCard: {
            const auto controller = ParseInteger(o.Port);
            if (!controller || *controller < 1 || *controller > 4)
                return Refuse(kExitUsage, problem, "řadič EUART musí být 1-4");
            // The option is 1-based and the stored controller zero-based: --port 1 stores 0.
            data.EuartController = *controller - 1;
            return kExitOk;
        }
        // Other interfaces take no port, so giving --port with them is a usage error.
        default:
            return Refuse(kExitUsage, problem, "rozhraní " + o.InterfaceName + " nemá port");
    }
}

}  // namespace

// Values from the settings file are read first, and each option given overrides its field; empty
// options keep the file's values.
int ResolveConnection(const Options& o, TData& data, std::string& problem) {
    if (!o.SettingsFolder.empty() && !IsFolder(o.SettingsFolder))
        return Refuse(kExitFile, problem,
                      "složka nastavení " + PrintableText(o.SettingsFolder) + " neexistuje");
    // The folder is set only around ReadSettings and replaced with an empty value straight after
    // the read.
    if (!o.SettingsFolder.empty()) SetSettingsFolder(o.SettingsFolder);
    SetDefaults(&data);
    ReadSettings(&data);
    SetSettingsFolder({});

    if (!o.InterfaceName.empty()) {
        const auto kind = InterfaceKindOfName(o.InterfaceName);
        if (!kind)
            return Refuse(kExitUsage, problem,
                          "neznámé rozhraní \"" + o.InterfaceName +
                              "\" (com, isa, pci, usb, lan, modbus, euart)");
        data.InterfaceType = *kind;
    }
    if (!o.Port.empty())
        if (const int code = ApplyPort(o, data, problem); code != kExitOk) return code;
    if (!o.Ip.empty()) {
        // "[::1]" as in a URL, or "::1".
        const bool bracketed = o.Ip.size() > 2 && o.Ip.front() == '[' && o.Ip.back() == ']';
        data.IpAddress = bracketed ? o.Ip.substr(1, o.Ip.size() - 2) : o.Ip;
    }
    // An address with a colon is IPv6; a name or a dotted address IPv4.
    data.IpVersion = data.IpAddress.find(':') != std::string::npos ? 6 : 4;
    if (o.UdpPort) data.UdpPort = *o.UdpPort;
    // The timeout option becomes the UDP timeout only for the LAN converter; Open uses the same
    // option only for Modbus COM.
    if (o.Timeout && data.InterfaceType == ikLanConverter) data.UdpTimeout = *o.Timeout;
    if (o.Address) data.ModuleAddress = static_cast<std::uint8_t>(*o.Address);
    if (o.Speed) {
        // The rate is checked against the codes the module knows, but data keeps the rate itself,
        // not its code.
        if (!BaudCodeOf(*o.Speed))
            return Refuse(kExitUsage, problem,
                          "rychlost " + std::to_string(*o.Speed) + " Bd modul nezná");
        data.BaudRate = *o.Speed;
    }
    if (!o.Parity.empty()) {
        const auto parity = ParityIndexOfName(o.Parity);
        if (!parity) return Refuse(kExitUsage, problem, "parita musí být suda, licha nebo zadna");
        data.Parity = static_cast<std::uint8_t>(*parity);
    }
    return kExitOk;
}

// Closes the driver only when ConnectionUsable accepts the connection data.
ModuleConnection::~ModuleConnection() {
    std::uint32_t handle = data_.DriverHandle;
    if (ConnectionUsable(data_)) DriverClose(data_.InterfaceType, handle);
}

int ModuleConnection::Open(std::string& problem) {
    if (!IsInterfaceKind(data_.InterfaceType))
        return Refuse(kExitUsage, problem, "rozhraní není zvoleno (volba --interface)");
    ConnectionTarget target{data_.ModuleAddress, IndexFromBaud(data_.BaudRate), data_.Parity, {}};
    if (options_.Timeout && data_.InterfaceType == ikModbusCom)
        target.ReplyTimeoutMs = *options_.Timeout;
    // Identification runs through its own retrying link. Its retries are added to
    // identifyRetries_, so Retries() counts them together with those of later exchanges.
    const IdentifyStep identify = [this](ModuleLink& line) {
        RetryingModuleLink retrying(line, options_.Retries);
        const IdentifyResult identified = IdentifyModule(retrying);
        identifyRetries_ += retrying.Retries();
        return identified;
    };
    std::string shown;
    const SetUpResult result = ConnectTo(
        data_, target, [&shown](const std::string& text) { shown = text; }, identify);
    // A failure at the Identify stage gets the no-reply code and the module address in its text. A
    // failure at any other stage uses the last progress text ConnectTo reported.
    if (result.Stage == SetUpStage::Identify)
        return Refuse(kExitNoReply, problem,
                      result.Text + " (modul na adrese " + std::to_string(target.Address) + ")");
    if (!result.Ok()) return Refuse(kExitConnection, problem, shown);
    driverLink_ = std::make_unique<DriverModuleLink>(data_, data_.ModuleAddress);
    // The retrying link wraps *driverLink_, so the driver link must exist first. IsOpen becomes
    // true only here, after both are made.
    link_ = std::make_unique<RetryingModuleLink>(*driverLink_, options_.Retries);
    return kExitOk;
}

}  // namespace zk::cli
