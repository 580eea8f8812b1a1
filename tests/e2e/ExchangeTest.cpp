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

constexpr std::uint32_t kTimeoutMs = 200;
constexpr std::uint16_t kDoutInitialState = 32;

class EndToEnd : public testing::TestWithParam<Interface> {
protected:
    void SetUp() override {
        ASSERT_TRUE(session.Running()) << session.StartError();
        ASSERT_EQ(session.Connect(GetParam(), kTimeoutMs), 0u);
        ASSERT_NE(session.Handle(), 0u);
    }
    SimulatorSession session;
};

TEST_P(EndToEnd, IdentifiesTheModuleAndWritesConfigurationThatReadsBack) {
    std::string identification;
    for (std::uint8_t part = 0; part < zk::kIdentifyPartCount; ++part) {
        const zke2e::Reply reply = session.Command(zk::cmdIdentify, part);
        ASSERT_EQ(reply.status, 0) << session.Text(reply.status);
        identification += Characters(reply.data);
    }
    EXPECT_EQ(identification, "ZK-4411 1.03");
    EXPECT_EQ(session.Text(0), "V pořádku");

    const zke2e::Reply written =
        session.Command(zk::cmdWriteConfig, zk::ConfigPage(kDoutInitialState),
                        zk::WriteConfigData(kDoutInitialState, 0xA5));
    ASSERT_EQ(written.status, 0) << session.Text(written.status);
    const zke2e::Reply readBack =
        session.Command(zk::cmdReadConfig, zk::ConfigPage(kDoutInitialState),
                        zk::ReadConfigData(kDoutInitialState));
    ASSERT_EQ(readBack.status, 0) << session.Text(readBack.status);
    EXPECT_EQ(zk::ConfigValueOf(readBack.data), 0xA5);
    EXPECT_EQ(session.Sim().ConfigByte(zke2e::kModule, kDoutInitialState), 0xA5);

    EXPECT_EQ(session.Close(), 0u);
    EXPECT_EQ(session.Handle(), 0u);
}

TEST_P(EndToEnd, SimulatorGoneGivesAnErrorAndNoValue) {
    ASSERT_EQ(session.Command(zk::cmdIdentify, 0).status, 0);
    const auto exchangesBefore = session.Sim().ExchangeCount();
    EXPECT_GT(exchangesBefore, 0u);
    session.StopSimulator();

    const zke2e::Reply reply = session.Command(zk::cmdRead, zk::regDigitalIo);
    EXPECT_NE(reply.status, 0);
    EXPECT_EQ(reply.data, zk::FrameData{});
    EXPECT_EQ(session.Text(reply.status), zkdrv::LibraryCodeText(reply.status));
}

INSTANTIATE_TEST_SUITE_P(AllInterfaces, EndToEnd, testing::ValuesIn(zke2e::AllInterfaces()),
                         [](const auto& p) { return p.param.name; });

class SerialSpeed : public EndToEnd {};

TEST_P(SerialSpeed, ModuleAnswersOnlyAtItsOwnSpeed) {
    ASSERT_EQ(session.Configure(19200, kTimeoutMs), 0u);
    const zke2e::Reply wrongSpeed = session.Command(zk::cmdIdentify, 0);
    EXPECT_EQ(wrongSpeed.status, zkdrv::kReplyTimeout) << session.Text(wrongSpeed.status);

    ASSERT_EQ(session.Configure(zke2e::kSerialSpeed, kTimeoutMs), 0u);
    const zke2e::Reply rightSpeed = session.Command(zk::cmdIdentify, 0);
    EXPECT_EQ(rightSpeed.status, 0) << session.Text(rightSpeed.status);
    EXPECT_EQ(Characters(rightSpeed.data), "ZK-4");
}

INSTANTIATE_TEST_SUITE_P(SerialLines, SerialSpeed,
                         testing::Values(zke2e::AllInterfaces()[0], zke2e::AllInterfaces()[6]),
                         [](const auto& p) { return p.param.name; });

TEST(EndToEndBus, SeveralModulesAnswerAtTheirAddressesAndAnAbsentOneTimesOut) {
    zksim::SimulatorOptions options = zke2e::DefaultOptions();
    zksim::ModuleSpec second;
    second.address = 7;
    second.model = zksim::Model::ZK4412;
    second.version = "2.10";
    options.modules.push_back(second);
    SimulatorSession session(options);
    ASSERT_TRUE(session.Running()) << session.StartError();
    ASSERT_EQ(session.Connect(zke2e::AllInterfaces()[4], kTimeoutMs), 0u);

    EXPECT_EQ(Characters(session.Command(zk::cmdIdentify, 1, {}, 1).data), "411 ");
    EXPECT_EQ(Characters(session.Command(zk::cmdIdentify, 1, {}, 7).data), "412 ");
    EXPECT_EQ(Characters(session.Command(zk::cmdIdentify, 2, {}, 7).data), "2.10");

    const zke2e::Reply absent = session.Command(zk::cmdIdentify, 0, {}, 9);
    EXPECT_EQ(absent.status, zkdrv::kReplyTimeout);
    EXPECT_EQ(session.Text(absent.status), "Vypršel časový limit odpovědi");
}

}  // namespace
