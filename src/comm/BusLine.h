#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "comm/ConnectionSetup.h"
#include "comm/DriverLibrary.h"
#include "comm/ModuleLink.h"
#include "core/TData.h"

namespace zk {

// One interface opened on a library of its own for every module on it (a
// gateway's bus): the library opened and the line set once, then exchanges
// with any address. One thread uses it at a time; buses on other threads
// have their own.
class BusLine {
public:
    BusLine() = default;
    ~BusLine() { Close(); }
    BusLine(const BusLine&) = delete;
    BusLine& operator=(const BusLine&) = delete;

    // Opens the interface that `settings` names with its parameters, as the
    // connection set-up does (DriverParamsOf), and sets the line. Stage Open
    // or Configure with the code and its text on a failure, after which
    // nothing is open; Connected on success (no module is asked).
    SetUpResult Open(const TData& settings, const ConnectionTarget& line);
    void Close();
    bool IsOpen() const { return handle_ != 0; }
    InterfaceKind Kind() const { return kind_; }

    // One exchange; after a failure the reply carries the library's text.
    ModuleReply Exchange(std::uint8_t address, std::uint8_t command, std::uint8_t parameter,
                         const FrameData& request);
    std::string ErrorText(std::uint32_t code) const { return library_.ErrorString(kind_, code); }
    // Exchanges made since the line was made, failed ones too; from any thread.
    std::uint64_t ExchangeCount() const { return exchanges_.load(std::memory_order_relaxed); }

private:
    DriverLibrary library_;
    InterfaceKind kind_ = ikCom;
    std::uint32_t handle_ = 0;
    std::atomic<std::uint64_t> exchanges_{0};
};

// The link to one module on a bus.
class BusModuleLink : public ModuleLink {
public:
    BusModuleLink(BusLine& line, std::uint8_t address) : line_(line), address_(address) {}

    std::uint8_t Address() const { return address_; }
    std::string ErrorText(std::uint8_t status) override { return line_.ErrorText(status); }
    ModuleReply Exchange(std::uint8_t command, std::uint8_t parameter,
                         const FrameData& request) override {
        return line_.Exchange(address_, command, parameter, request);
    }

private:
    BusLine& line_;
    std::uint8_t address_;
};

}  // namespace zk
