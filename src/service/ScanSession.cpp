/*
 * Lends a record's interface to a module search and gives it back afterwards. line_ holds the
 * interface type and the handle the search uses, and link_ talks through line_ to the address
 * LinkTo last set. Begin either borrows the record's open handle or opens the library itself, and
 * End undoes that. open_ lets End act only once, so the destructor's call does nothing after an
 * explicit End.
 */
#include "service/ScanSession.h"

#include <algorithm>

#include "comm/ConnectionSetup.h"
#include "comm/DriverLayer.h"
#include "comm/LineSettings.h"
#include "core/NumberText.h"
#include "protocol/BaudCode.h"
#include "protocol/InterfaceTraits.h"

namespace zk {

DriverScanLine::DriverScanLine(TData& data) : data_(data) {
    line_.InterfaceType = data.InterfaceType;
    link_ = std::make_unique<DriverModuleLink>(line_, 0);
}

DriverScanLine::~DriverScanLine() { End(); }

std::uint32_t DriverScanLine::Open(std::uint32_t udpTimeoutMs) {
    DriverParamBlock block = DriverParamsOf(data_);
    // Only the LAN converter takes its reply time-out at opening, in the third slot of the
    // parameter block.
    if (data_.InterfaceType == ikLanConverter) block[2] = udpTimeoutMs;
    std::uint32_t handle = 0;
    const std::uint32_t code = DriverOpen(data_.InterfaceType, handle, block, data_.IpAddress);
    line_.DriverHandle = handle;
    return code;
}

std::uint32_t DriverScanLine::Begin(const ScanPlan& plan) {
    wasConnected_ = ConnectionUsable(data_);
    const bool lan = data_.InterfaceType == ikLanConverter;
    if (wasConnected_ && !lan) {
        line_.DriverHandle = data_.DriverHandle;
        open_ = true;
        return 0;
    }
    if (wasConnected_) {
        std::uint32_t handle = data_.DriverHandle;
        CloseConnection(data_, handle);
    }
    // The LAN converter opens with the first pass's time-out; a plan without passes gets
    // kMinUdpTimeoutMs.
    const std::uint32_t timeout =
        plan.Passes.empty() ? kMinUdpTimeoutMs : plan.Passes.front().ReplyTimeoutMs;
    const std::uint32_t code = Open(timeout);
    open_ = code == 0;
    // The record's connection was closed above, so a failed open has to restore it.
    if (!open_ && wasConnected_) Reconnect();
    return code;
}

std::uint32_t DriverScanLine::UsePass(const ScanPass& pass) {
    // A pass without a speed keeps the record's baud rate, and the parity always comes from the
    // record.
    const std::uint32_t baud = pass.BaudCode ? BaudOfCode(*pass.BaudCode) : data_.BaudRate;
    return DriverConfigure(line_.InterfaceType, line_.DriverHandle, baud, ParityCode(data_.Parity),
                           2, pass.ReplyTimeoutMs);
}

ModuleLink& DriverScanLine::LinkTo(std::uint8_t address) {
    link_->SetAddress(address);
    return *link_;
}

std::string DriverScanLine::ErrorText(std::uint32_t code) {
    return DriverErrorString(line_.InterfaceType, code);
}

std::uint32_t DriverScanLine::End() {
    if (!open_) return 0;
    open_ = false;
    // A line that Begin opened is closed. A borrowed COM line gets back the record's speed and its
    // reply time-out.
    if (!wasConnected_) {
        std::uint32_t handle = line_.DriverHandle;
        DriverClose(line_.InterfaceType, handle);
        return 0;
    }
    if (data_.InterfaceType != ikLanConverter)
        return DriverConfigure(data_.InterfaceType, data_.DriverHandle, data_.BaudRate,
                               ParityCode(data_.Parity), 2,
                               ReplyTimeoutFor(IndexFromBaud(data_.BaudRate)));

    // The LAN converter gets its own time-out back by being opened again.
    std::uint32_t handle = line_.DriverHandle;
    DriverClose(line_.InterfaceType, handle);
    return Reconnect();
}

std::uint32_t DriverScanLine::Reconnect() {
    // The time-out is never below kMinUdpTimeoutMs. On failure, any handle that was opened is
    // closed and the record is left untouched; only success gives the record the new handle and
    // marks it connected.
    std::uint32_t code = Open(std::max(data_.UdpTimeout, kMinUdpTimeoutMs));
    if (code == 0)
        code = DriverConfigure(data_.InterfaceType, line_.DriverHandle, data_.BaudRate,
                               ParityCode(data_.Parity), 2,
                               ReplyTimeoutFor(IndexFromBaud(data_.BaudRate)));
    if (code != 0) {
        std::uint32_t handle = line_.DriverHandle;
        if (handle != 0) DriverClose(line_.InterfaceType, handle);
        return code;
    }
    data_.DriverHandle = line_.DriverHandle;
    data_.Connected = true;
    return 0;
}

}  // namespace zk
