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
        endpoint_ = PtyEndpoint::Open(runtime_.ZkFolder() + "/com1", 9600, bus_, reason);
        ASSERT_TRUE(endpoint_) << reason;
        line_ = std::make_unique<zksimtest::SerialClient>(runtime_.ZkFolder() + "/com1", 9600);
        ASSERT_TRUE(line_->Valid());
    }

    // The line brings `bytes`; the endpoint reads them.
    void Arrive(const Bytes& bytes) {
        line_->Write(bytes);
        ASSERT_TRUE(WaitReadable(endpoint_->Fd()));
        ASSERT_TRUE(endpoint_->OnReady(false));
    }

    zktest::RuntimeFolderScope runtime_{zktest::ZkSubfolder::Created};
    SharedBus bus_{
        ModuleBus({Module({}, ConfigMemory::Factory(ModuleSpec{}.Model, 1, ModuleSpec{}.BaudCode),
                          SimClock::now())},
                  {}),
        ""};
    std::unique_ptr<PtyEndpoint> endpoint_;
    std::unique_ptr<zksimtest::SerialClient> line_;
};

// The simulator may look at the silence deadline late (it was not scheduled
// in time) when the rest of the frame is already waiting: the line was not
// silent, the frame is kept and answered.
TEST_F(PtyEndpointSteps, APartialFrameWhoseRestIsWaitingOutlivesALateSilenceDeadline) {
    const Bytes request = zksimtest::TrelbusRequest(kIdentify);
    Arrive(Bytes(request.begin(), request.begin() + 4));
    ASSERT_TRUE(endpoint_->Deadline());
    line_->Write(Bytes(request.begin() + 4, request.end()));
    ASSERT_TRUE(WaitReadable(endpoint_->Fd()));

    endpoint_->OnDeadline(*endpoint_->Deadline() + 1s);
    ASSERT_TRUE(endpoint_->OnReady(false));
    EXPECT_EQ(bus_.ExchangeCount(), 1u);
    const auto reply = zkwire::DecodeSerialFrame(line_->Read(zkwire::kSerialFrameSize, 2000));
    ASSERT_TRUE(reply);
    EXPECT_EQ((*reply)[1], zk::cmdIdentify);
}

// With nothing waiting the line is silent: the partial frame goes, and what
// comes after it is not taken for its rest.
TEST_F(PtyEndpointSteps, APartialFrameIsDroppedWhenTheLineIsSilent) {
    const Bytes request = zksimtest::TrelbusRequest(kIdentify);
    Arrive(Bytes(request.begin(), request.begin() + 4));
    ASSERT_TRUE(endpoint_->Deadline());
    endpoint_->OnDeadline(*endpoint_->Deadline());
    EXPECT_FALSE(endpoint_->Deadline());

    Arrive(Bytes(request.begin() + 4, request.end()));
    EXPECT_EQ(bus_.ExchangeCount(), 0u);
    endpoint_->OnDeadline(*endpoint_->Deadline());
    Arrive(request);
    EXPECT_EQ(bus_.ExchangeCount(), 1u);
}

}  // namespace
}  // namespace zksim
