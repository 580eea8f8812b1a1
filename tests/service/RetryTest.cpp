// The field-service tools on a line that loses replies: a read is asked
// again; a configuration write is sent again only when a read shows the cell
// does not hold the new value; other writes are never repeated.
#include <gtest/gtest.h>

#include <functional>

#include "FakeModuleLink.h"
#include "service/RetryingModuleLink.h"

namespace {

using zk::cmdRead;
using zk::cmdReadConfig;
using zk::cmdWrite;
using zk::cmdWriteConfig;
using Trace = std::vector<std::pair<std::uint8_t, std::uint16_t>>;

constexpr std::uint16_t kCell = 0x1E05;  // a calibration byte, page 30
constexpr std::uint8_t kLost = 1;        // a library's "no reply"

// The exchanges as (command, cell or register).
Trace TraceOf(const zktest::FakeModuleLink& module) {
    // Config exchanges carry the cell split in two, page in Parameter and low byte in the
    // request's D2, so 0x1E05 is Parameter 0x1E with D2 0x05; register exchanges name the register
    // in Parameter alone.
    Trace trace;
    for (const auto& e : module.Exchanges)
        trace.emplace_back(e.Command,
                           e.Command == cmdReadConfig || e.Command == cmdWriteConfig
                               ? static_cast<std::uint16_t>(e.Parameter << 8 | e.Request.D2)
                               : e.Parameter);
    return trace;
}

TEST(Retry, EachKindOfExchangeAsItMaySafelyBeRepeated) {
    struct Case {
        const char* What;
        unsigned Retries;
        std::function<void(zktest::FakeModuleLink&)> Line;  // which exchanges fail
        std::function<zk::ModuleReply(zk::ModuleLink&)> Call;
        bool Ok;
        std::vector<std::pair<std::uint8_t, std::uint16_t>> Trace;
        // How many retries the link reports having made.
        unsigned Counted;
    };
    const auto writeCell = [](zk::ModuleLink& l) { return l.WriteCell(kCell, 0x42); };
    const auto readCell = [](zk::ModuleLink& l) { return l.ReadCell(kCell); };
    const Case cases[] = {
        {"a read answered at once", 2, [](auto&) {}, readCell, true, {{cmdReadConfig, kCell}}, 0},
        {"a read asked again",
         2,
         [](auto& m) { m.FailAt[1] = kLost; },
         readCell,
         true,
         {{cmdReadConfig, kCell}, {cmdReadConfig, kCell}},
         1},
        {"a read that never comes",
         2,
         [](auto& m) {
             // Exchanges are numbered from 1; losing the first three leaves a read with two
             // retries without an answer.
             m.FailAt = {{1, kLost}, {2, kLost}, {3, kLost}};
         },
         readCell,
         false,
         {{cmdReadConfig, kCell}, {cmdReadConfig, kCell}, {cmdReadConfig, kCell}},
         2},
        {"no retries asked for",
         0,
         [](auto& m) { m.FailAt[1] = kLost; },
         readCell,
         false,
         {{cmdReadConfig, kCell}},
         0},
        {"a register read",
         1,
         [](auto& m) { m.FailAt[1] = kLost; },
         [](zk::ModuleLink& l) { return l.ReadRegister(zk::regCounter0); },
         true,
         {{cmdRead, zk::regCounter0}, {cmdRead, zk::regCounter0}},
         1},
        {"a write that never arrived is sent again",
         2,
         [](auto& m) { m.FailAt[1] = kLost; },
         writeCell,
         true,
         {{cmdWriteConfig, kCell}, {cmdReadConfig, kCell}, {cmdWriteConfig, kCell}},
         1},
        {"a write stored whose reply was lost is not sent again",
         2,
         [](auto& m) {
             m.FailAt[1] = kLost;
             // The first write is stored although its reply is lost, so the check read finds 0x42
             // and no second write goes out.
             m.OnExchange = [&m](const auto&) {
                 if (m.Exchanges.size() == 1) m.Cells[kCell] = 0x42;
             };
         },
         writeCell,
         true,
         {{cmdWriteConfig, kCell}, {cmdReadConfig, kCell}},
         1},
        {"a write whose cell cannot be read is not sent again",
         2,
         [](auto& m) {
             // The write and every check read are lost: one write and three reads, counted as
             // three retries, and the write is not sent again because the cell's content stays
             // unknown.
             m.FailAt = {{1, kLost}, {2, kLost}, {3, kLost}, {4, kLost}};
         },
         writeCell,
         false,
         {{cmdWriteConfig, kCell},
          {cmdReadConfig, kCell},
          {cmdReadConfig, kCell},
          {cmdReadConfig, kCell}},
         3},
        {"outputs are written once",
         2,
         [](auto& m) { m.FailAt[1] = kLost; },
         [](zk::ModuleLink& l) { return l.WriteRegister(zk::regDigitalIo, {}); },
         false,
         {{cmdWrite, zk::regDigitalIo}},
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        zktest::FakeModuleLink module;
        // The cell starts at 0x17, not the 0x42 being written, so a check read can tell a lost
        // write from a stored one.
        module.Cells[kCell] = 0x17;
        c.Line(module);
        // The retry count bounds the extra tries per call; with zero the first failure is returned
        // as it is.
        zk::RetryingModuleLink link(module, c.Retries);
        const zk::ModuleReply reply = c.Call(link);
        EXPECT_EQ(reply.Ok(), c.Ok);
        if (!c.Ok) {
            // A final failure carries the library's own text for the lost reply.
            EXPECT_EQ(reply.Text, zktest::FakeModuleLink::TextOf(kLost));
        }
        EXPECT_EQ(TraceOf(module), c.Trace);
        EXPECT_EQ(link.Retries(), c.Counted);
    }
}

}  // namespace
