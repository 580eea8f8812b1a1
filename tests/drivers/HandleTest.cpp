/*
 * Checks the handle rules shared by the seven libraries. Arranged sets up what each library's Init
 * needs without the simulator and calls Init, SetConfig, Send and Done in that library's own form.
 * The single test opens two handles and tries an unknown handle, a zero handle and a closed
 * handle. It expects kUnknownHandle, kNotInitialised or kUnknownHandle as the return and, from
 * Send, in status too. Closing one handle must leave the other usable.
 */
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>

#include "DriverTestSupport.h"
#include "LibraryCodes.h"
#include "RuntimeFolderScope.h"
#include "ScopedEnv.h"
#include "platform/RuntimeFolder.h"
#include "zkdriver.h"

namespace {

using Slots = std::array<std::uint32_t, 1024>;

// Brings up one library without the simulator: a pty for the COM libraries,
// a bound local socket for the cards, an unanswered UDP port for the LAN
// converter. Init is called through the library's own form.
class Arranged {
public:
    // The initializers run in declaration order, so folder_ exists before driver_ opens the
    // library and before the card endpoint is bound inside it.
    explicit Arranged(const std::string& name) : name_(name), driver_(name) {
        if (name == "ZKCOM" || name == "ZKMCOM") {
            pty_ = std::make_unique<zktest::Pty>();
            // Port 9 here matches the slot number that Init passes for both COM libraries.
            env_ = std::make_unique<zktest::ScopedEnv>("ZK_COM9", pty_->SlavePath());
        }
        const std::string zk = folder_.ZkFolder() + "/";
        if (name == "ZK9040")
            card_ = std::make_unique<zktest::FakeCardEndpoint>(
                zk + zkplatform::IsaCardEndpointName(0x300));
        if (name == "ZK9030")
            card_ =
                std::make_unique<zktest::FakeCardEndpoint>(zk + zkplatform::PciCardEndpointName());
        if (name == "ZK9020")
            card_ = std::make_unique<zktest::FakeCardEndpoint>(
                zk + zkplatform::UsbConverterEndpointName());
        // EuartEndpointName(2) matches block slot 3 set to 2 in Init.
        if (name == "ZK9050U")
            card_ =
                std::make_unique<zktest::FakeCardEndpoint>(zk + zkplatform::EuartEndpointName(2));
    }

    bool Loaded() const { return driver_.Loaded(); }

    // ZK9040 gets 0x300 like its endpoint name. The LAN form gets port, time-out and IP version in
    // block slots 1 to 3, and the host 127.0.0.1.
    std::uint32_t Init(std::uint32_t& handle) const {
        std::array<std::uint32_t, 16> block{};
        if (name_ == "ZKCOM" || name_ == "ZKMCOM")
            return driver_.Entry<ZkInitSlotFn>("Init")(&handle, 9);
        if (name_ == "ZK9040") return driver_.Entry<ZkInitSlotFn>("Init")(&handle, 0x300);
        if (name_ == "ZK9030" || name_ == "ZK9020")
            return driver_.Entry<ZkInitPlainFn>("Init")(&handle);
        if (name_ == "ZK9050U") {
            block[3] = 2;
            return driver_.Entry<ZkInitBlockFn>("Init")(&handle, block.data());
        }
        block[1] = 9;  // discard port: nobody answers, and nothing needs to
        block[2] = 200;
        block[3] = 4;
        return driver_.Entry<ZkInitLanFn>("Init")(&handle, block.data(), "127.0.0.1");
    }

    std::uint32_t SetConfig(std::uint32_t handle) const {
        // The Modbus form takes a fifth argument, 200 here.
        if (name_ == "ZKMCOM")
            return driver_.Entry<ZkSetConfigModbusFn>("SetConfig")(handle, 9600, 1, 2, 200);
        return driver_.Entry<ZkSetConfigFn>("SetConfig")(handle, 9600, 1, 2);
    }

    // Calls Send; `status` is preset to a value no call may leave.
    std::uint32_t Send(std::uint32_t handle, std::uint32_t& status, bool nullStatus = false) const {
        Slots request{};
        Slots reply{};
        std::uint32_t d1 = 0;
        status = 0xFFFF;
        std::uint32_t* statusArg = nullStatus ? nullptr : &status;
        // The Modbus form takes a slot count, 12 here, besides the request; slots 1 and 3 are set
        // while the rest stay 0.
        if (name_ == "ZKMCOM") {
            request[1] = 69;
            request[3] = 8;
            return driver_.Entry<ZkSendModbusFn>("Send")(handle, request.data(), 12, reply.data(),
                                                         &d1, statusArg);
        }
        return driver_.Entry<ZkSendFn>("Send")(handle, request.data(), reply.data(), &d1,
                                               statusArg);
    }

    std::uint32_t Done(std::uint32_t* handle) const {
        return driver_.Entry<ZkDoneFn>("Done")(handle);
    }

private:
    std::string name_;
    zktest::RuntimeFolderScope folder_{zktest::ZkSubfolder::Created};
    zktest::LoadedDriver driver_;
    std::unique_ptr<zktest::Pty> pty_;
    std::unique_ptr<zktest::ScopedEnv> env_;
    std::unique_ptr<zktest::FakeCardEndpoint> card_;
};

class DriverHandles : public testing::TestWithParam<std::string> {};

TEST_P(DriverHandles, UnknownZeroAndClosedHandlesGiveCodesNeverACrash) {
    const Arranged lib(GetParam());
    ASSERT_TRUE(lib.Loaded());

    std::uint32_t first = 0;
    std::uint32_t second = 0;
    ASSERT_EQ(lib.Init(first), zkdrv::kOk);
    ASSERT_EQ(lib.Init(second), zkdrv::kOk);
    EXPECT_NE(first, 0u);
    EXPECT_NE(second, 0u);
    EXPECT_NE(first, second);
    EXPECT_EQ(lib.SetConfig(first), zkdrv::kOk);

    std::uint32_t status = 0;
    // Preset 0 is overwritten by Send, which sets status 0xFFFF before each call, so each status
    // check sees only what that call wrote.
    const std::uint32_t stranger = 0x5EED1234;
    EXPECT_EQ(lib.SetConfig(stranger), zkdrv::kUnknownHandle);
    EXPECT_EQ(lib.Send(stranger, status), zkdrv::kUnknownHandle);
    EXPECT_EQ(status, zkdrv::kUnknownHandle);
    EXPECT_EQ(lib.SetConfig(0), zkdrv::kNotInitialised);
    EXPECT_EQ(lib.Send(0, status), zkdrv::kNotInitialised);
    EXPECT_EQ(status, zkdrv::kNotInitialised);
    // With a null status pointer, Send on a valid handle must return an error.
    EXPECT_NE(lib.Send(first, status, /*nullStatus=*/true), zkdrv::kOk);

    // Keeps the value, since Done zeroes first.
    const std::uint32_t closed = first;
    EXPECT_EQ(lib.Done(&first), zkdrv::kOk);
    EXPECT_EQ(first, 0u);
    EXPECT_EQ(lib.Send(closed, status), zkdrv::kUnknownHandle);
    EXPECT_EQ(status, zkdrv::kUnknownHandle);
    EXPECT_EQ(lib.SetConfig(closed), zkdrv::kUnknownHandle);
    std::uint32_t again = closed;
    // A second Done on the same value gives kUnknownHandle, and a null pointer gives
    // kInvalidParameter.
    EXPECT_EQ(lib.Done(&again), zkdrv::kUnknownHandle);
    EXPECT_EQ(lib.Done(nullptr), zkdrv::kInvalidParameter);

    // The other connection is unaffected.
    EXPECT_EQ(lib.SetConfig(second), zkdrv::kOk);
    EXPECT_EQ(lib.Done(&second), zkdrv::kOk);
}

INSTANTIATE_TEST_SUITE_P(AllLibraries, DriverHandles, testing::ValuesIn(zktest::kDriverNames),
                         [](const auto& p) { return p.param; });

}  // namespace
