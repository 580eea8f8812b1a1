// The serial line's end in the simulator, driven step by step: a partial frame
// is dropped when the line has fallen silent, and only then.
#include <gtest/gtest.h>
#include <poll.h>

#include <chrono>
#include <memory>
#include <string>

#include "PtyEndpoint.h"
#include "RuntimeFolderScope.h"
#include "WireClient.h"
#include "protocol/CommandSet.h"

namespace zksim {
namespace {

using namespace std::chrono_literals;
using zksimtest::Bytes;

const zkwire::Frame kIdentify = zksimtest::MakeFrame(1, zk::cmdIdentify, 0);

bool WaitReadable(int fd) {
    pollfd wanted{fd, POLLIN, 0};
    return poll(&wanted, 1, 2000) == 1;
}

class PtyEndpointSteps : public ::testing::Test {
protected:
    void SetUp() override {
        std::string reason;
        endpoint = PtyEndpoint::Open(runtime.ZkFolder() + "/com1", 9600, bus, reason);
        ASSERT_TRUE(endpoint) << reason;
        line = std::make_unique<zksimtest::SerialClient>(runtime.ZkFolder() + "/com1", 9600);
        ASSERT_TRUE(line->Valid());
    }

    // The line brings `bytes`; the endpoint reads them.
    void Arrive(const Bytes& bytes) {
        line->Write(bytes);
        ASSERT_TRUE(WaitReadable(endpoint->Fd()));
        ASSERT_TRUE(endpoint->OnReady(false));
    }

    zktest::RuntimeFolderScope runtime{zktest::ZkSubfolder::Created};
    SharedBus bus{
        ModuleBus({Module({}, ConfigMemory::Factory(ModuleSpec{}.Model, 1, ModuleSpec{}.BaudCode),
                          SimClock::now())},
                  {}),
        ""};
    std::unique_ptr<PtyEndpoint> endpoint;
    std::unique_ptr<zksimtest::SerialClient> line;
};

// The simulator may look at the silence deadline late (it was not scheduled
// in time) when the rest of the frame is already waiting: the line was not
// silent, the frame is kept and answered.
TEST_F(PtyEndpointSteps, APartialFrameWhoseRestIsWaitingOutlivesALateSilenceDeadline) {
    const Bytes request = zksimtest::TrelbusRequest(kIdentify);
    Arrive(Bytes(request.begin(), request.begin() + 4));
    ASSERT_TRUE(endpoint->Deadline());
    line->Write(Bytes(request.begin() + 4, request.end()));
    ASSERT_TRUE(WaitReadable(endpoint->Fd()));

    endpoint->OnDeadline(*endpoint->Deadline() + 1s);
    ASSERT_TRUE(endpoint->OnReady(false));
    EXPECT_EQ(bus.ExchangeCount(), 1u);
    const auto reply = zkwire::DecodeSerialFrame(line->Read(zkwire::kSerialFrameSize, 2000));
    ASSERT_TRUE(reply);
    EXPECT_EQ((*reply)[1], zk::cmdIdentify);
}

// With nothing waiting the line is silent: the partial frame goes, and what
// comes after it is not taken for its rest.
TEST_F(PtyEndpointSteps, APartialFrameIsDroppedWhenTheLineIsSilent) {
    const Bytes request = zksimtest::TrelbusRequest(kIdentify);
    Arrive(Bytes(request.begin(), request.begin() + 4));
    ASSERT_TRUE(endpoint->Deadline());
    endpoint->OnDeadline(*endpoint->Deadline());
    EXPECT_FALSE(endpoint->Deadline());

    Arrive(Bytes(request.begin() + 4, request.end()));
    EXPECT_EQ(bus.ExchangeCount(), 0u);
    endpoint->OnDeadline(*endpoint->Deadline());
    Arrive(request);
    EXPECT_EQ(bus.ExchangeCount(), 1u);
}

}  // namespace
}  // namespace zksim
