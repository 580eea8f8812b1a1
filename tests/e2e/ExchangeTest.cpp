/*
 * End-to-end tests that send real commands through each interface to the simulator and check the
 * replies, status codes and texts. The EndToEnd fixture opens a SimulatorSession and connects it
 * in SetUp for each interface from AllInterfaces, so every test starts with a live handle.
 * SerialSpeed reuses that fixture for two serial interfaces to show that a module answers only at
 * its own speed. EndToEndBus builds its own session with a second module at address 7 to check
 * addressing and the time-out of an absent address.
 */
#include <gtest/gtest.h>

#include "LibraryCodes.h"
#include "SimulatorSession.h"
#include "comm/DriverLayer.h"
#include "protocol/CommandSet.h"
#include "protocol/InterfaceKind.h"

namespace {

using zke2e::Characters;
using zke2e::Interface;
using zke2e::SimulatorSession;

// Both the wrong-speed case and the absent-module case wait this long before the library reports
// kReplyTimeout.
constexpr std::uint32_t kTimeoutMs = 200;
// The configuration cell that gets written and read back; ConfigPage and the data builders derive
// the page and frame from it.
constexpr std::uint16_t kDoutInitialState = 32;

class EndToEnd : public testing::TestWithParam<Interface> {
protected:
    // A failed connect stops each test here, before any command is sent on a zero handle.
    void SetUp() override {
        ASSERT_TRUE(session.Running()) << session.StartError();
        ASSERT_EQ(session.Connect(GetParam(), kTimeoutMs), 0u);
        ASSERT_NE(session.Handle(), 0u);
    }
    SimulatorSession session;
};

TEST_P(EndToEnd, IdentifiesTheModuleAndWritesConfigurationThatReadsBack) {
    std::string identification;
    // Each part carries four characters: parts 0, 1 and 2 give "ZK-4", "411 " and "1.03", which
    // join to "ZK-4411 1.03".
    for (std::uint8_t part = 0; part < zk::kIdentifyPartCount; ++part) {
        const zke2e::Reply reply = session.Command(zk::cmdIdentify, part);
        ASSERT_EQ(reply.Status, 0) << session.Text(reply.Status);
        identification += Characters(reply.Data);
    }
    EXPECT_EQ(identification, "ZK-4411 1.03");
    EXPECT_EQ(session.Text(0), "V pořádku");

    const zke2e::Reply written =
        session.Command(zk::cmdWriteConfig, zk::ConfigPage(kDoutInitialState),
                        zk::WriteConfigData(kDoutInitialState, 0xA5));
    ASSERT_EQ(written.Status, 0) << session.Text(written.Status);
    const zke2e::Reply readBack =
        session.Command(zk::cmdReadConfig, zk::ConfigPage(kDoutInitialState),
                        zk::ReadConfigData(kDoutInitialState));
    ASSERT_EQ(readBack.Status, 0) << session.Text(readBack.Status);
    EXPECT_EQ(zk::ConfigValueOf(readBack.Data), 0xA5);
    // The simulator's own memory is checked too, so the read-back cannot be a mere echo of the
    // write.
    EXPECT_EQ(session.Sim().ConfigByte(zke2e::kModule, kDoutInitialState), 0xA5);

    EXPECT_EQ(session.Close(), 0u);
    EXPECT_EQ(session.Handle(), 0u);
}

TEST_P(EndToEnd, SimulatorGoneGivesAnErrorAndNoValue) {
    ASSERT_EQ(session.Command(zk::cmdIdentify, 0).Status, 0);
    // A non-zero count proves the connection really reached the simulator before it is stopped.
    const auto exchangesBefore = session.Sim().ExchangeCount();
    EXPECT_GT(exchangesBefore, 0u);
    session.StopSimulator();

    const zke2e::Reply reply = session.Command(zk::cmdRead, zk::regDigitalIo);
    EXPECT_NE(reply.Status, 0);
    // A failed exchange must leave Data empty, so no value from the previous reply can be taken
    // for a new one.
    EXPECT_EQ(reply.Data, zk::FrameData{});
    EXPECT_EQ(session.Text(reply.Status), zkdrv::LibraryCodeText(reply.Status));
}

INSTANTIATE_TEST_SUITE_P(AllInterfaces, EndToEnd, testing::ValuesIn(zke2e::AllInterfaces()),
                         [](const auto& p) { return p.param.Name; });

class SerialSpeed : public EndToEnd {};

TEST_P(SerialSpeed, ModuleAnswersOnlyAtItsOwnSpeed) {
    // The line is switched to 19200 while the module stays at kSerialSpeed, so the module never
    // answers and the library times out.
    ASSERT_EQ(session.Configure(19200, kTimeoutMs), 0u);
    const zke2e::Reply wrongSpeed = session.Command(zk::cmdIdentify, 0);
    EXPECT_EQ(wrongSpeed.Status, zkdrv::kReplyTimeout) << session.Text(wrongSpeed.Status);

    ASSERT_EQ(session.Configure(zke2e::kSerialSpeed, kTimeoutMs), 0u);
    const zke2e::Reply rightSpeed = session.Command(zk::cmdIdentify, 0);
    EXPECT_EQ(rightSpeed.Status, 0) << session.Text(rightSpeed.Status);
    EXPECT_EQ(Characters(rightSpeed.Data), "ZK-4");
}

INSTANTIATE_TEST_SUITE_P(SerialLines, SerialSpeed,
                         testing::Values(zke2e::AllInterfaces()[0], zke2e::AllInterfaces()[6]),
                         [](const auto& p) { return p.param.Name; });

TEST(EndToEndBus, SeveralModulesAnswerAtTheirAddressesAndAnAbsentOneTimesOut) {
    zksim::SimulatorOptions options = zke2e::DefaultOptions();
    zksim::ModuleSpec second;
    second.Address = 7;
    second.Model = zksim::Model::ZK4412;
    second.Version = "2.10";
    options.Modules.push_back(second);
    SimulatorSession session(options);
    ASSERT_TRUE(session.Running()) << session.StartError();
    ASSERT_EQ(session.Connect(zke2e::AllInterfaces()[4], kTimeoutMs), 0u);

    // The last argument is the module address: part 1 tells the model apart, part 2 the version.
    EXPECT_EQ(Characters(session.Command(zk::cmdIdentify, 1, {}, 1).Data), "411 ");
    EXPECT_EQ(Characters(session.Command(zk::cmdIdentify, 1, {}, 7).Data), "412 ");
    EXPECT_EQ(Characters(session.Command(zk::cmdIdentify, 2, {}, 7).Data), "2.10");

    // No module sits at address 9, so the library waits out the full time-out.
    const zke2e::Reply absent = session.Command(zk::cmdIdentify, 0, {}, 9);
    EXPECT_EQ(absent.Status, zkdrv::kReplyTimeout);
    EXPECT_EQ(session.Text(absent.Status), "Vypršel časový limit odpovědi");
}

}  // namespace
