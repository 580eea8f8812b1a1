#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "comm/ModuleLink.h"
#include "core/TData.h"
#include "service/ModuleScan.h"

namespace zk {

// The record's interface opened for a search. An open connection is used as
// it is (the LAN converter, whose time-out is set when it is opened, is opened
// anew); without one the library is opened from the interface settings the
// record holds. End() puts the connection's own line settings back, or closes
// what Begin() opened.
class DriverScanLine : public ScanLine {
public:
    explicit DriverScanLine(TData& data);
    ~DriverScanLine() override;
    DriverScanLine(const DriverScanLine&) = delete;
    DriverScanLine& operator=(const DriverScanLine&) = delete;

    // 0, or the library's code (text: ErrorText).
    std::uint32_t Begin(const ScanPlan& plan);
    // 0, or the code of the failure that left the record without its connection.
    std::uint32_t End();

    std::uint32_t UsePass(const ScanPass& pass) override;
    ModuleLink& LinkTo(std::uint8_t address) override;
    std::string ErrorText(std::uint32_t code) override;

private:
    std::uint32_t Open(std::uint32_t udpTimeoutMs);
    // Opens the LAN converter again as the record's connection.
    std::uint32_t Reconnect();

    TData& data_;
    TData line_;  // interface and handle of the search
    std::unique_ptr<DriverModuleLink> link_;
    bool wasConnected_ = false;
    bool open_ = false;
};

}  // namespace zk
