#pragma once

// Needs zk_comm linked beside zk_test_support.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "comm/ModuleLink.h"
#include "protocol/CommandSet.h"

namespace zktest {

// A module behind a link, for logic tests: configuration cells and register
// values in maps, every exchange recorded, failures and read-back
// differences on demand.
class FakeModuleLink : public zk::ModuleLink {
public:
    struct Exchange {
        std::uint8_t command;
        std::uint8_t parameter;
        zk::FrameData request;
        friend bool operator==(const Exchange&, const Exchange&) = default;
    };
    // The record's name outside the class, where the member function hides it.
    using Call = Exchange;

    std::map<std::uint16_t, std::uint8_t> cells;      // configuration memory
    std::map<std::uint8_t, zk::FrameData> registers;  // cmdRead replies by register
    std::uint32_t statusRegister = 0;                 // cmdReadStatus; cmdClearStatus clears it
    std::vector<Exchange> exchanges;
    // Exchange k (counted from 1) fails with this status.
    std::map<std::size_t, std::uint8_t> failAt;
    // Every cmdRead of the register fails with this status.
    std::map<std::uint8_t, std::uint8_t> failRegister;
    // A config read of the cell answers this instead of the stored value.
    std::map<std::uint16_t, std::uint8_t> readOverride;
    // Called before each exchange is answered (a test acting meanwhile).
    std::function<void(const Exchange&)> onExchange;

    static std::string TextOf(std::uint8_t status) {
        return status == 0 ? "OK" : "chyba " + std::to_string(status);
    }
    std::string ErrorText(std::uint8_t status) override { return TextOf(status); }

    zk::ModuleReply Exchange(std::uint8_t command, std::uint8_t parameter,
                             const zk::FrameData& request) override {
        exchanges.push_back({command, parameter, request});
        if (onExchange) onExchange(exchanges.back());
        zk::ModuleReply reply;
        std::optional<std::uint8_t> failure;
        if (const auto at = failAt.find(exchanges.size()); at != failAt.end()) failure = at->second;
        if (const auto read = failRegister.find(parameter);
            command == zk::cmdRead && read != failRegister.end())
            failure = read->second;
        if (failure) {
            reply.Status = *failure;
            reply.Text = TextOf(reply.Status);
            return reply;
        }
        const auto address = static_cast<std::uint16_t>(parameter << 8 | request.D2);
        switch (command) {
            case zk::cmdReadConfig: {
                const auto over = readOverride.find(address);
                reply.Data.D4 = over != readOverride.end() ? over->second : cells[address];
                break;
            }
            case zk::cmdWriteConfig:
                cells[address] = request.D4;
                break;
            case zk::cmdRead:
                reply.Data = registers[parameter];
                break;
            case zk::cmdWrite:
                registers[parameter] = request;
                break;
            case zk::cmdReadStatus:
                reply.Data = zk::BitMap32Data(statusRegister);
                break;
            case zk::cmdClearStatus:
                statusRegister = 0;
                break;
            default:
                break;
        }
        return reply;
    }

    // The configuration exchanges, as (command, address) pairs.
    std::vector<std::pair<std::uint8_t, std::uint16_t>> CellTrace() const {
        std::vector<std::pair<std::uint8_t, std::uint16_t>> trace;
        for (const auto& e : exchanges)
            if (e.command == zk::cmdReadConfig || e.command == zk::cmdWriteConfig)
                trace.emplace_back(e.command,
                                   static_cast<std::uint16_t>(e.parameter << 8 | e.request.D2));
        return trace;
    }
};

}  // namespace zktest
