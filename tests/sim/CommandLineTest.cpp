/*
 * Tests ParseCommandLine, which fills a CommandLine's Options from an argument list or returns
 * false with a message in the error string. The simulated modules, pseudo-terminal ports, UDP and
 * ISA settings, fault rules, delays and per-input signals all come from one call. A repeated
 * option replaces its default instead of adding to it, and some options depend on their order.
 * Every rejected argument list must also leave a non-empty error.
 */
#include <gtest/gtest.h>

#include "AnalogInputs.h"
#include "CommandLine.h"

namespace zksim {
namespace {

// With no arguments there is one module at address 1 (model ZK4411, baud code 4), pseudo-terminal
// 1, UDP port 5000 on both loopback hosts and ISA base 0x300.
TEST(CommandLine, DefaultsServeTheToolsDefaultSettings) {
    CommandLine parsed;
    std::string error;
    ASSERT_TRUE(ParseCommandLine({}, parsed, error));
    const SimulatorOptions& o = parsed.Options;
    ASSERT_EQ(o.Modules.size(), 1u);
    EXPECT_EQ(o.Modules[0].Address, 1);
    EXPECT_EQ(o.Modules[0].Model, Model::ZK4411);
    EXPECT_EQ(o.Modules[0].BaudCode, 4);
    EXPECT_EQ(o.ComPorts, std::vector<unsigned>{1});
    EXPECT_EQ(o.UdpPort, 5000);
    EXPECT_EQ(o.UdpHost4, "127.0.0.1");
    EXPECT_EQ(o.UdpHost6, "::1");
    EXPECT_EQ(o.IsaBases, std::vector<unsigned>{0x300});
}

TEST(CommandLine, RepeatedOptionsReplaceTheDefaults) {
    CommandLine parsed;
    std::string error;
    // Both "--opt value" and "--opt=value" are accepted, and a model may be given as "4410" or
    // "ZK-4412". A module is address:model:version with an optional baud code. An ISA base is read
    // as hexadecimal, so "320" becomes 0x320. A fault is name:key=value,…, so
    // "delay:every=5,prob=0.5" becomes a DelayedReply rule.
    ASSERT_TRUE(ParseCommandLine({"--module",
                                  "5:4410:2.1",
                                  "--module=6:ZK-4412:1.00:8",
                                  "--com",
                                  "3",
                                  "--com=4",
                                  "--isa-base",
                                  "0x2A0",
                                  "--isa-base",
                                  "320",
                                  "--udp-port",
                                  "0",
                                  "--udp-host6",
                                  "",
                                  "--no-cards",
                                  "--state",
                                  "/tmp/s",
                                  "--fault",
                                  "delay:every=5,prob=0.5",
                                  "--fault",
                                  "refuse-write:at=2",
                                  "--delay-ms",
                                  "250",
                                  "--seed",
                                  "99"},
                                 parsed, error))
        << error;
    const SimulatorOptions& o = parsed.Options;
    ASSERT_EQ(o.Modules.size(), 2u);
    EXPECT_EQ(o.Modules[0].Address, 5);
    EXPECT_EQ(o.Modules[0].Version, "2.1");
    EXPECT_EQ(o.Modules[1].Model, Model::ZK4412);
    EXPECT_EQ(o.Modules[1].BaudCode, 8);
    // The defaults COM 1 and ISA 0x300 are gone, not kept in front of the given values.
    EXPECT_EQ(o.ComPorts, (std::vector<unsigned>{3, 4}));
    EXPECT_EQ(o.IsaBases, (std::vector<unsigned>{0x2A0, 0x320}));
    EXPECT_EQ(o.UdpPort, 0);
    EXPECT_TRUE(o.UdpHost6.empty());
    EXPECT_FALSE(o.Cards);
    EXPECT_EQ(o.StateFile, "/tmp/s");
    ASSERT_EQ(o.Faults.Rules.size(), 2u);
    EXPECT_EQ(o.Faults.Rules[0].Fault, Fault::DelayedReply);
    EXPECT_EQ(o.Faults.Rules[0].EveryNth, 5u);
    EXPECT_DOUBLE_EQ(o.Faults.Rules[0].Probability, 0.5);
    EXPECT_EQ(o.Faults.Rules[1].Fault, Fault::RefuseConfigWrite);
    EXPECT_EQ(o.Faults.Rules[1].AtExchange, 2u);
    // A single --delay-ms value is both ends of the delay range, so the delay is fixed at 250 ms.
    EXPECT_EQ(o.Faults.DelayMs, 250u);
    EXPECT_EQ(o.Faults.DelayUpToMs, 250u);
    EXPECT_EQ(o.Faults.Seed, 99u);
}

// --no-com drops the pseudo-terminals named before it; a --com after it adds one.
TEST(CommandLine, NoComDropsTheEarlierPorts) {
    CommandLine parsed;
    std::string error;
    // The result depends only on order: --no-com clears the ports listed so far, and a later --com
    // still adds one.
    ASSERT_TRUE(ParseCommandLine({"--com", "3", "--no-com"}, parsed, error)) << error;
    EXPECT_TRUE(parsed.Options.ComPorts.empty());
    CommandLine later;
    ASSERT_TRUE(ParseCommandLine({"--no-com", "--com", "4"}, later, error)) << error;
    EXPECT_EQ(later.Options.ComPorts, std::vector<unsigned>{4});
}

TEST(CommandLine, DelayMayBeARange) {
    CommandLine parsed;
    std::string error;
    ASSERT_TRUE(ParseCommandLine({"--delay-ms", "140-1400"}, parsed, error)) << error;
    EXPECT_EQ(parsed.Options.Faults.DelayMs, 140u);
    EXPECT_EQ(parsed.Options.Faults.DelayUpToMs, 1400u);
    // Rejected here are reversed bounds, three parts, a missing upper bound, and 600001 whether
    // given alone or as the upper bound.
    for (const char* bad : {"400-40", "1-2-3", "5-", "600001", "1-600001"}) {
        CommandLine rejected;
        EXPECT_FALSE(ParseCommandLine({"--delay-ms", bad}, rejected, error)) << bad;
    }
}

TEST(CommandLine, PacedLines) {
    CommandLine parsed;
    std::string error;
    // A port named alone gets no turnaround and keeps its parity bit. Options after the colon set
    // a turnaround in microseconds or clear the parity bit with parity=none.
    ASSERT_TRUE(ParseCommandLine(
        {"--com", "2", "--com", "3", "--paced", "2", "--paced", "3:turnaround=1500,parity=none"},
        parsed, error))
        << error;
    const auto& lines = parsed.Options.PacedLines;
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].ComPort, 2u);
    EXPECT_FALSE(lines[0].Turnaround);
    EXPECT_TRUE(lines[0].ParityBit);
    EXPECT_EQ(lines[1].ComPort, 3u);
    EXPECT_EQ(lines[1].Turnaround, std::chrono::microseconds(1500));
    EXPECT_FALSE(lines[1].ParityBit);
    // Rejected here are port 0, a non-number, an empty turnaround, an unknown parity and an
    // unknown key.
    for (const char* bad : {"0", "x", "2:turnaround=", "2:parity=mark", "2:speed=9600"}) {
        CommandLine rejected;
        EXPECT_FALSE(ParseCommandLine({"--paced", bad}, rejected, error)) << bad;
    }
}

// --signal and --skew name an input of every module, or of one; inputs
// before it keep their defaults.
TEST(CommandLine, SignalsAndSkews) {
    CommandLine parsed;
    std::string error;
    // The first --signal comes before any --module, yet both modules end up with a constant 4.5 on
    // input 3. A spec without @ therefore applies to every module. "@2" and "@1" reach only the
    // module at that address.
    ASSERT_TRUE(ParseCommandLine({"--signal", "3:const:4.5", "--module", "1:4411", "--module",
                                  "2:4412", "--signal", "0@2:sine:amp=5,period=20,noise=0.01",
                                  "--skew", "3@1:gain=1.002,offset=-3", "--no-control"},
                                 parsed, error))
        << error;
    const SimulatorOptions& o = parsed.Options;
    ASSERT_EQ(o.Modules.size(), 2u);
    EXPECT_FALSE(o.Control);
    const ModuleSpec& first = o.Modules[0];
    const ModuleSpec& second = o.Modules[1];
    ASSERT_EQ(first.Analog.size(), 4u);
    EXPECT_EQ(first.Analog[3], (AnalogSignal{SignalShape::Constant, 4.5}));
    // Only the named input changes; AIN0 keeps its default level of 1.0.
    EXPECT_EQ(first.Analog[0].Level, 1.0) << "the default of AIN0";
    ASSERT_EQ(first.Skew.size(), 4u);
    EXPECT_EQ(first.Skew[3], (InputSkew{1.002, -3}));
    ASSERT_EQ(second.Analog.size(), 4u);
    EXPECT_EQ(second.Analog[0], (AnalogSignal{SignalShape::Sine, 0, 5, 20, 0.01}));
    EXPECT_EQ(second.Analog[3], (AnalogSignal{SignalShape::Constant, 4.5}));
    ASSERT_EQ(second.Skew.size(), 4u);
    EXPECT_EQ(second.Skew[3], DefaultInputSkew(3)) << "module 2 keeps its own";

    // Rejected here are input 12, a spec without a shape, an unknown shape, an address with no
    // module, a zero gain, a skew value without a key and --no-control given a value.
    for (const std::vector<std::string>& bad :
         std::vector<std::vector<std::string>>{{"--signal", "12:const:1"},
                                               {"--signal", "3"},
                                               {"--signal", "3:triangle"},
                                               {"--signal", "3@9:const:1"},
                                               {"--skew", "3:gain=0"},
                                               {"--skew", "3:1.5"},
                                               {"--no-control=1"}}) {
        CommandLine rejected;
        EXPECT_FALSE(ParseCommandLine(bad, rejected, error)) << bad.back();
        EXPECT_FALSE(error.empty());
    }
}

TEST(CommandLine, RejectsBadValues) {
    // A module address of 256 does not fit, whereas baud code 8 is accepted and 9 is not. Fault
    // "at" counts exchanges from one, so at=0 fails. Rejected here are also --seed with nothing
    // after it and a stray positional word.
    const std::vector<std::vector<std::string>> bad{
        {"--module", "256:4411"},
        {"--module", "1"},
        {"--module", "1:4411:12345"},
        {"--module", "1:4411:1.0:9"},
        {"--com", "0"},
        {"--udp-port", "70000"},
        {"--isa-base", "xyz"},
        {"--fault", "garbage"},
        {"--fault", "melt:at=1"},
        {"--fault", "garbage:at=0"},
        {"--fault", "garbage:prob=-1"},
        {"--seed"},
        {"--no-udp=1"},
        {"extra"},
    };
    for (const auto& arguments : bad) {
        CommandLine parsed;
        std::string error;
        EXPECT_FALSE(ParseCommandLine(arguments, parsed, error)) << arguments[0];
        EXPECT_FALSE(error.empty());
    }
}

}  // namespace
}  // namespace zksim
