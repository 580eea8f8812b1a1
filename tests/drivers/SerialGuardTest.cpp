// After an exchange has given up, the serial libraries wait until the line
// has been quiet for 3.5 characters before they send again, so that the rest
// of a late reply still under way does not run into the next reply.

#include <gtest/gtest.h>

#include <array>
#include <future>
#include <string>
#include <vector>

#include "DriverTestSupport.h"
#include "LibraryCodes.h"
#include "RuntimeFolderScope.h"
#include "ScopedEnv.h"
#include "protocol/CommandSet.h"
#include "protocol/WireFormat.h"
#include "zkdriver.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using Slots = std::array<std::uint32_t, 1024>;

constexpr unsigned kPort = 5;
constexpr std::uint32_t kBaud = 600;  // 3.5 characters of 12 bits: 70 ms
constexpr std::uint32_t kEvenParity = 1;
constexpr std::uint32_t kModbusTimeoutMs = 100;
// Well inside the 70 ms of silence, with room for a slow scheduler.
constexpr int kPauseWithinSilenceMs = 15;

const zkwire::Frame kStaleRequest{5, zk::cmdReadConfig, 1, 0, 0x20, 0x20, 0, 0};
const zkwire::Frame kStaleReply{5, zk::cmdReadConfig, 1, 0, 0x20, 0x20, 0x66, 0x66};
const zkwire::Frame kRequest{5, zk::cmdReadConfig, 1, 0, 0x21, 0x21, 0, 0};
const zkwire::Frame kReply{5, zk::cmdReadConfig, 1, 0, 0x21, 0x21, 0x17, 0x17};

Bytes ModbusAdu(const zkwire::Frame& frame) {
    Bytes pdu{frame[0], zkwire::kModbusFunction, 0, zkwire::kFrameSize};
    pdu.insert(pdu.end(), frame.begin(), frame.end());
    return zkwire::AppendCrc(pdu);
}

Bytes TrelbusFrame(const zkwire::Frame& frame) {
    const auto encoded = zkwire::EncodeSerialFrame(frame);
    return {encoded.begin(), encoded.end()};
}

struct Library {
    std::string Name;
    bool Modbus;
    friend void PrintTo(const Library& l, std::ostream* out) { *out << l.Name; }
};

class SerialGuard : public testing::TestWithParam<Library> {
protected:
    void SetUp() override {
        ASSERT_EQ(driver.Entry<ZkInitSlotFn>("Init")(&handle, kPort), zkdrv::kOk);
        const std::uint32_t configured =
            Modbus() ? driver.Entry<ZkSetConfigModbusFn>("SetConfig")(handle, kBaud, kEvenParity, 2,
                                                                      kModbusTimeoutMs)
                     : driver.Entry<ZkSetConfigFn>("SetConfig")(handle, kBaud, kEvenParity, 2);
        ASSERT_EQ(configured, zkdrv::kOk);
    }
    void TearDown() override {
        if (handle != 0) driver.Entry<ZkDoneFn>("Done")(&handle);
    }

    bool Modbus() const { return GetParam().Modbus; }
    Bytes OnTheWire(const zkwire::Frame& frame) const {
        return Modbus() ? ModbusAdu(frame) : TrelbusFrame(frame);
    }

    // One exchange; the status, and D4 of the reply on success.
    std::pair<std::uint32_t, std::uint32_t> Send(const zkwire::Frame& frame) {
        Slots request{};
        Slots reply{};
        std::uint32_t status = 99;
        if (Modbus()) {
            const Bytes adu = ModbusAdu(frame);
            std::copy(adu.begin(), adu.end() - 2, request.begin());
            std::uint32_t count = 0;
            driver.Entry<ZkSendModbusFn>("Send")(handle, request.data(), 12, reply.data(), &count,
                                                 &status);
            return {status, reply[4 + 6]};  // the reply frame from slot 4 on; D4 is its byte 6
        }
        std::copy(frame.begin(), frame.end(), request.begin());
        std::uint32_t d1 = 0;
        driver.Entry<ZkSendFn>("Send")(handle, request.data(), reply.data(), &d1, &status);
        return {status, reply[2]};  // D2..D5
    }

    zktest::RuntimeFolderScope folder{zktest::ZkSubfolder::Created};
    zktest::Pty far;
    zktest::ScopedEnv env{"ZK_COM5", far.SlavePath()};
    zktest::LoadedDriver driver{GetParam().Name};
    std::uint32_t handle = 0;
};

TEST_P(SerialGuard, TheRestOfALateReplyIsWaitedOutBeforeTheNextRequest) {
    const std::size_t requestSize = OnTheWire(kRequest).size();
    auto unanswered = std::async(std::launch::async, [&] { return Send(kStaleRequest); });
    EXPECT_EQ(far.Read(requestSize, 3000).size(), requestSize);
    EXPECT_EQ(unanswered.get().first, zkdrv::kReplyTimeout);

    // The late reply starts just as the next exchange does and ends a little later.
    const Bytes late = OnTheWire(kStaleReply);
    const std::size_t half = late.size() / 2;
    far.Write(Bytes(late.begin(), late.begin() + static_cast<std::ptrdiff_t>(half)));
    auto next = std::async(std::launch::async, [&] { return Send(kRequest); });
    EXPECT_TRUE(far.Quiet(kPauseWithinSilenceMs)) << "the request went out into a busy line";
    far.Write(Bytes(late.begin() + static_cast<std::ptrdiff_t>(half), late.end()));

    EXPECT_EQ(far.Read(requestSize, 3000), OnTheWire(kRequest));
    far.Write(OnTheWire(kReply));
    const auto [status, value] = next.get();
    EXPECT_EQ(status, zkdrv::kOk);
    EXPECT_EQ(value, kReply[6]);
}

INSTANTIATE_TEST_SUITE_P(SerialLibraries, SerialGuard,
                         testing::Values(Library{"ZKCOM", false}, Library{"ZKMCOM", true}),
                         [](const auto& p) { return p.param.Name; });

}  // namespace
