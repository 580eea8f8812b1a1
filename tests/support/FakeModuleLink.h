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
        std::uint8_t Command;
        std::uint8_t Parameter;
        zk::FrameData Request;
        friend bool operator==(const Exchange&, const Exchange&) = default;
    };
    // The record's name outside the class, where the member function hides it.
    using Call = Exchange;

    std::map<std::uint16_t, std::uint8_t> Cells;      // configuration memory
    std::map<std::uint8_t, zk::FrameData> Registers;  // cmdRead replies by register
    std::uint32_t StatusRegister = 0;                 // cmdReadStatus; cmdClearStatus clears it
    std::vector<Exchange> Exchanges;
    // Exchange k (counted from 1) fails with this status.
    std::map<std::size_t, std::uint8_t> FailAt;
    // Every cmdRead of the register fails with this status.
    std::map<std::uint8_t, std::uint8_t> FailRegister;
    // A config read of the cell answers this instead of the stored value.
    std::map<std::uint16_t, std::uint8_t> ReadOverride;
    // Called before each exchange is answered (a test acting meanwhile).
    std::function<void(const Exchange&)> OnExchange;

    static std::string TextOf(std::uint8_t status) {
        return status == 0 ? "OK" : "chyba " + std::to_string(status);
    }
    std::string ErrorText(std::uint8_t status) override { return TextOf(status); }

    zk::ModuleReply Exchange(std::uint8_t command, std::uint8_t parameter,
                             const zk::FrameData& request) override {
        Exchanges.push_back({command, parameter, request});
        if (OnExchange) OnExchange(Exchanges.back());
        zk::ModuleReply reply;
        std::optional<std::uint8_t> failure;
        if (const auto at = FailAt.find(Exchanges.size()); at != FailAt.end()) failure = at->second;
        if (const auto read = FailRegister.find(parameter);
            command == zk::cmdRead && read != FailRegister.end())
            failure = read->second;
        if (failure) {
            reply.Status = *failure;
            reply.Text = TextOf(reply.Status);
            return reply;
        }
        const auto address = static_cast<std::uint16_t>(parameter << 8 | request.D2);
        switch (command) {
            case zk::cmdReadConfig: {
                const auto over = ReadOverride.find(address);
                reply.Data.D4 = over != ReadOverride.end() ? over->second : Cells[address];
                break;
            }
            case zk::cmdWriteConfig:
                Cells[address] = request.D4;
                break;
            case zk::cmdRead:
                reply.Data = Registers[parameter];
                break;
            case zk::cmdWrite:
                Registers[parameter] = request;
                break;
            case zk::cmdReadStatus:
                reply.Data = zk::BitMap32Data(StatusRegister);
                break;
            case zk::cmdClearStatus:
                StatusRegister = 0;
                break;
            default:
                break;
        }
        return reply;
    }

    // The configuration exchanges, as (command, address) pairs.
    std::vector<std::pair<std::uint8_t, std::uint16_t>> CellTrace() const {
        std::vector<std::pair<std::uint8_t, std::uint16_t>> trace;
        for (const auto& e : Exchanges)
            if (e.Command == zk::cmdReadConfig || e.Command == zk::cmdWriteConfig)
                trace.emplace_back(e.Command,
                                   static_cast<std::uint16_t>(e.Parameter << 8 | e.Request.D2));
        return trace;
    }
};

}  // namespace zktest
