/*
 * Exercises the ZKCOM library over pseudo-terminals: how Init for a port number finds its device,
 * that Send puts the encoded request on the line and decodes the reply, and how SetConfig sets the
 * line. The fixture holds the runtime folder, the loaded library and the current handle, and
 * TearDown closes a handle that is still open. ExchangeOn plays the far end on a second thread
 * while the test thread blocks inside Send. The tests fix the lookup order: the ZK_COM<n> variable
 * first, then the link named by ComLinkName in the zk subfolder, then the system port.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <future>

#include "DriverTestSupport.h"
#include "LibraryCodes.h"
#include "RuntimeFolderScope.h"
#include "ScopedEnv.h"
#include "platform/RuntimeFolder.h"
#include "protocol/WireFormat.h"
#include "zkdriver.h"

namespace {

using Slots = std::array<std::uint32_t, 1024>;

// Must agree with the "ZK_COM3" variables below and with ComLinkName(kPort) in LinkCom.
constexpr unsigned kPort = 3;
const zkwire::Frame kRequest = {5, 102, 0, 0, 63, 63, 0, 0};
// Differs from kRequest only at index 6, whose value 17 is what the tests expect ExchangeOn to
// return.
const zkwire::Frame kReply = {5, 102, 0, 0, 63, 63, 17, 0};

class ComPort : public testing::Test {
protected:
    // Zeroes handle before the call, so TearDown looks only at what the most recent Init produced.
    std::uint32_t Init(std::uint32_t port = kPort) {
        handle = 0;
        return driver.Entry<ZkInitSlotFn>("Init")(&handle, port);
    }
    void TearDown() override {
        if (handle != 0) driver.Entry<ZkDoneFn>("Done")(&handle);
    }
    void LinkCom(const zktest::Pty& pty) {
        // The link goes inside the zk subfolder, which exists because the folder scope is built
        // with ZkSubfolder::Created.
        std::filesystem::create_symlink(pty.SlavePath(),
                                        folder.ZkFolder() + "/" + zkplatform::ComLinkName(kPort));
    }

    // One exchange with the far end played on `far`: checks the 10 request
    // bytes on the line and answers with kReply. Returns D4 of the reply.
    std::uint32_t ExchangeOn(const zktest::Pty& far) {
        // The far end answers only when it sees exactly the expected encoded request. A wrong
        // request therefore gets no reply, and status is not kOk. It returns how many bytes it
        // read, so a short or missing request also fails.
        auto farEnd = std::async(std::launch::async, [&far] {
            const auto seen = far.Read(zkwire::kSerialFrameSize, 2000);
            const auto expected = zkwire::EncodeSerialFrame(kRequest);
            if (seen == std::vector<std::uint8_t>(expected.begin(), expected.end())) {
                const auto answer = zkwire::EncodeSerialFrame(kReply);
                far.Write({answer.begin(), answer.end()});
            }
            return seen.size();
        });
        Slots request{};
        std::copy(kRequest.begin(), kRequest.end(), request.begin());
        Slots reply{};
        // Both outputs are preset to 99, so an output that Send never writes does not pass as kOk.
        std::uint32_t d1 = 99;
        std::uint32_t status = 99;
        driver.Entry<ZkSendFn>("Send")(handle, request.data(), reply.data(), &d1, &status);
        EXPECT_EQ(farEnd.get(), zkwire::kSerialFrameSize);
        EXPECT_EQ(status, zkdrv::kOk);
        // 0xFFFFFFFF on failure makes a caller's EXPECT_EQ(..., 17u) fail as well, instead of
        // reading a reply that was never filled.
        return status == zkdrv::kOk ? reply[2] : 0xFFFFFFFF;
    }

    zktest::RuntimeFolderScope folder{zktest::ZkSubfolder::Created};
    zktest::LoadedDriver driver{"ZKCOM"};
    std::uint32_t handle = 0;
};

// Both the variable and the link point at working ptys. The reply comes from the named one, and
// the linked one stays silent for 50 ms.
TEST_F(ComPort, EnvironmentVariableComesFirst) {
    zktest::Pty named;
    zktest::Pty linked;
    LinkCom(linked);
    zktest::ScopedEnv env("ZK_COM3", named.SlavePath());
    ASSERT_EQ(Init(), zkdrv::kOk);
    EXPECT_EQ(ExchangeOn(named), 17u);
    EXPECT_TRUE(linked.Quiet(50));
}

TEST_F(ComPort, RuntimeFolderLinkComesNext) {
    zktest::Pty linked;
    LinkCom(linked);
    // A variable for another port number is ignored, so lookup for port 3 falls through to the
    // link.
    zktest::ScopedEnv otherPort("ZK_COM4", "/nonexistent");
    ASSERT_EQ(Init(), zkdrv::kOk);
    EXPECT_EQ(ExchangeOn(linked), 17u);
}

TEST_F(ComPort, StaleInputIsDiscardedBeforeTheRequest) {
    zktest::Pty pty;
    zktest::ScopedEnv env("ZK_COM3", pty.SlavePath());
    ASSERT_EQ(Init(), zkdrv::kOk);
    const auto stale = zkwire::EncodeSerialFrame(kReply);
    // SlaveHasInput makes sure these 7 bytes are readable before Send starts. ExchangeOn still
    // gets 17, so Send did not take them as its reply.
    pty.Write({stale.begin(), stale.begin() + 7});  // the rest of an earlier, late reply
    ASSERT_TRUE(pty.SlaveHasInput(2000));
    EXPECT_EQ(ExchangeOn(pty), 17u);
}

TEST_F(ComPort, WithoutEitherTheSystemPortIsTriedAndMayBeMissing) {
    // COM255 is /dev/ttyS254, which no machine has.
    EXPECT_EQ(Init(255), zkdrv::kPortOpenFailed);
    EXPECT_EQ(handle, 0u);
    // Ports 0 and 256 are refused before any open is tried, while 255 passes the check and fails
    // only at the open.
    EXPECT_EQ(Init(0), zkdrv::kInvalidParameter);
    EXPECT_EQ(Init(256), zkdrv::kInvalidParameter);
}

TEST_F(ComPort, RefusesWhatIsNotATerminalAndLinksInAnUnsafeFolder) {
    const std::string plainFile = folder.Path() + "/plain";
    std::ofstream(plainFile) << "not a tty";
    {
        zktest::ScopedEnv env("ZK_COM3", plainFile);
        // The variable's scope ends here, so the next Init falls through to the link, which lies
        // in a folder with mode 0777.
        EXPECT_EQ(Init(), zkdrv::kPortOpenFailed);
    }
    zktest::Pty linked;
    LinkCom(linked);
    ASSERT_EQ(chmod(folder.ZkFolder().c_str(), 0777), 0);
    EXPECT_EQ(Init(), zkdrv::kRuntimeFolderUnsafe);
}

// A pseudo-terminal keeps speed, character size and stop bits but never
// parity (the kernel drops PARENB), so only those are visible here.
struct LineCase {
    // Baud, Parity and StopBits are passed to SetConfig. Speed is the termios constant expected on
    // both directions, and TwoStopBits says whether CSTOPB must be set.
    std::uint32_t Baud, Parity, StopBits;
    speed_t Speed;
    bool TwoStopBits;
};

TEST_F(ComPort, SetConfigSetsSpeedAndStopBitsAndRefusesOtherValues) {
    zktest::Pty pty;
    zktest::ScopedEnv env("ZK_COM3", pty.SlavePath());
    ASSERT_EQ(Init(), zkdrv::kOk);
    const auto lineNow = [&pty] {
        termios tio{};
        tcgetattr(pty.Master(), &tio);  // a pty master reports its slave's settings
        return tio;
    };
    const auto setConfig = driver.Entry<ZkSetConfigFn>("SetConfig");

    termios tio = lineNow();
    // One stop bit shows as CSTOPB clear, so the mask must leave exactly CS8.
    EXPECT_EQ(cfgetospeed(&tio), B9600) << "Init opens with 9600 Bd, 8E1";
    EXPECT_EQ(tio.c_cflag & (CSIZE | CSTOPB), tcflag_t{CS8});

    // The last case returns the line to 9600 Bd with two stop bits, the state that every refused
    // call below must leave unchanged.
    const std::vector<LineCase> valid = {
        {600, 1, 2, B600, true},
        {19200, 2, 2, B19200, true},
        {115200, 0, 1, B115200, false},
        {9600, 1, 2, B9600, true},
    };
    for (const LineCase& c : valid) {
        ASSERT_EQ(setConfig(handle, c.Baud, c.Parity, c.StopBits), zkdrv::kOk) << c.Baud;
        tio = lineNow();
        EXPECT_EQ(cfgetispeed(&tio), c.Speed) << c.Baud;
        EXPECT_EQ(cfgetospeed(&tio), c.Speed) << c.Baud;
        EXPECT_EQ(tio.c_cflag & CSIZE, tcflag_t{CS8});
        EXPECT_EQ((tio.c_cflag & CSTOPB) != 0, c.TwoStopBits) << c.Baud;
        EXPECT_EQ(tio.c_lflag & (ICANON | ECHO), tcflag_t{0}) << "raw";
    }

    const std::vector<std::array<std::uint32_t, 3>> invalid = {
        {14400, 1, 2}, {0, 1, 2}, {9600, 3, 2}, {9600, 1, 0}, {9600, 1, 3}};
    for (const auto& [baud, parity, stopBits] : invalid) {
        EXPECT_EQ(setConfig(handle, baud, parity, stopBits), zkdrv::kInvalidParameter) << baud;
        tio = lineNow();
        EXPECT_EQ(cfgetospeed(&tio), B9600) << "refused values leave the line as it was";
        EXPECT_EQ(tio.c_cflag & CSTOPB, tcflag_t{CSTOPB});
    }
}

}  // namespace
