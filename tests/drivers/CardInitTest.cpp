/*
 * Runs each card library's Init against a runtime folder made by RuntimeFolderScope and checks the
 * code it returns. Card pairs a library name with the endpoint file name that EndpointPath places
 * in the zk subfolder. InitCard picks the Init form that each library exports. The fixture's Init
 * closes any handle it gets with Done straight away, so a test can call it several times in a row.
 * The tests cover a missing, stale, present and too-open endpoint, the ISA and EUART parameter
 * checks, and the LAN converter's block and host checks.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <array>
#include <filesystem>

#include "DriverTestSupport.h"
#include "LibraryCodes.h"
#include "RuntimeFolderScope.h"
#include "platform/RuntimeFolder.h"
#include "zkdriver.h"

namespace {

// PrintTo makes gtest show only Name when it prints a failing parameter.
struct Card {
    std::string Name;
    std::string Endpoint;
    friend void PrintTo(const Card& card, std::ostream* out) { *out << card.Name; }
};

const std::vector<Card> kCards = {
    {"ZK9040", zkplatform::IsaCardEndpointName(0x300)},
    {"ZK9030", zkplatform::PciCardEndpointName()},
    {"ZK9020", zkplatform::UsbConverterEndpointName()},
    {"ZK9050U", zkplatform::EuartEndpointName(1)},
};

// ZK9040 gets 0x300, the same value that kCards passes to IsaCardEndpointName. ZK9050U gets a
// 16-slot block whose slot 3 is 1, matching EuartEndpointName(1). Every other card uses the Init
// form without arguments.
std::uint32_t InitCard(const zktest::LoadedDriver& driver, const std::string& name,
                       std::uint32_t& handle) {
    if (name == "ZK9040") return driver.Entry<ZkInitSlotFn>("Init")(&handle, 0x300);
    if (name == "ZK9050U") {
        const std::array<std::uint32_t, 16> block{0, 0, 0, 1};
        return driver.Entry<ZkInitBlockFn>("Init")(&handle, block.data());
    }
    return driver.Entry<ZkInitPlainFn>("Init")(&handle);
}

class CardInit : public testing::TestWithParam<Card> {
protected:
    std::uint32_t Init() {
        // Preset to 77 so that the check below catches a failed Init that leaves the handle
        // untouched instead of zeroing it.
        std::uint32_t handle = 77;
        const std::uint32_t code = InitCard(driver, GetParam().Name, handle);
        if (code == zkdrv::kOk) {
            driver.Entry<ZkDoneFn>("Done")(&handle);
        } else {
            EXPECT_EQ(handle, 0u) << "a failed Init leaves no handle";
        }
        return code;
    }
    std::string EndpointPath() const { return folder.ZkFolder() + "/" + GetParam().Endpoint; }

    // Declared before driver, so the folder exists before the library is opened and is removed
    // only after the library is closed.
    zktest::RuntimeFolderScope folder{zktest::ZkSubfolder::Created};
    zktest::LoadedDriver driver{GetParam().Name};
};

TEST_P(CardInit, MissingEndpointOrFolderMeansCardNotFound) {
    ASSERT_TRUE(driver.Loaded());
    EXPECT_EQ(Init(), zkdrv::kCardNotFound);

    {
        // The inner scope makes the destructor unlink this socket file before the folder itself is
        // removed below.
        zktest::FakeCardEndpoint stale(EndpointPath());
        stale.CloseKeepingFile();
        EXPECT_EQ(Init(), zkdrv::kCardNotFound) << "a socket file nobody serves";
    }

    // Removes the zk subfolder itself, so the last Init finds neither the folder nor the endpoint.
    std::filesystem::remove_all(folder.ZkFolder());
    EXPECT_EQ(Init(), zkdrv::kCardNotFound);
}

TEST_P(CardInit, PresentEndpointOpens) {
    ASSERT_TRUE(driver.Loaded());
    zktest::FakeCardEndpoint card(EndpointPath());
    EXPECT_EQ(Init(), zkdrv::kOk);
}

TEST_P(CardInit, RefusesAFolderOrSocketOthersMayWrite) {
    ASSERT_TRUE(driver.Loaded());
    zktest::FakeCardEndpoint card(EndpointPath());

    // Each permission is restored right after its check, so each step tests one change, and the
    // final Init shows that only the modes caused the refusals.
    ASSERT_EQ(chmod(EndpointPath().c_str(), 0666), 0);
    EXPECT_EQ(Init(), zkdrv::kEndpointUnsafe);
    ASSERT_EQ(chmod(EndpointPath().c_str(), 0600), 0);

    ASSERT_EQ(chmod(folder.ZkFolder().c_str(), 0777), 0);
    EXPECT_EQ(Init(), zkdrv::kRuntimeFolderUnsafe);
    ASSERT_EQ(chmod(folder.ZkFolder().c_str(), 0700), 0);

    EXPECT_EQ(Init(), zkdrv::kOk);
}

// The generator names each instance after Card.Name, e.g.
// AllCards/CardInit.PresentEndpointOpens/ZK9040.
INSTANTIATE_TEST_SUITE_P(AllCards, CardInit, testing::ValuesIn(kCards),
                         [](const auto& p) { return p.param.Name; });

// 0x1000 is refused and the preset handle 5 is zeroed. A null handle pointer is refused too. For
// ZK9050U, block slot 3 set to 4 is refused, while 1 and 2 are accepted in the other tests, and so
// is a null block.
TEST(CardInitParameters, OutOfRangeBaseOrControllerIsRefused) {
    zktest::RuntimeFolderScope folder{zktest::ZkSubfolder::Created};
    std::uint32_t handle = 5;

    zktest::LoadedDriver isa("ZK9040");
    EXPECT_EQ(isa.Entry<ZkInitSlotFn>("Init")(&handle, 0x1000), zkdrv::kInvalidParameter);
    EXPECT_EQ(handle, 0u);
    EXPECT_EQ(isa.Entry<ZkInitSlotFn>("Init")(nullptr, 0x300), zkdrv::kInvalidParameter);

    zktest::LoadedDriver euart("ZK9050U");
    const std::array<std::uint32_t, 16> block{0, 0, 0, 4};
    EXPECT_EQ(euart.Entry<ZkInitBlockFn>("Init")(&handle, block.data()), zkdrv::kInvalidParameter);
    EXPECT_EQ(euart.Entry<ZkInitBlockFn>("Init")(&handle, nullptr), zkdrv::kInvalidParameter);
}

TEST(LanConverterInit, RefusesBadBlockValuesAndUnresolvableHosts) {
    zktest::LoadedDriver lan("ZK9010");
    const auto init = lan.Entry<ZkInitLanFn>("Init");
    struct Case {
        std::array<std::uint32_t, 16> Block;
        const char* Host;
        std::uint32_t Code;
    };
    // The case comments read block slots 1, 2 and 3 as port, time-out and IP version. An empty or
    // null host is a parameter error. A host whose text does not match the requested IP version
    // gives kAddressNotResolved.
    const std::vector<Case> cases = {
        {{0, 0, 200, 4}, "127.0.0.1", zkdrv::kInvalidParameter},      // port 0
        {{0, 70000, 200, 4}, "127.0.0.1", zkdrv::kInvalidParameter},  // port above 65535
        {{0, 5000, 0, 4}, "127.0.0.1", zkdrv::kInvalidParameter},     // no time-out
        {{0, 5000, 200, 5}, "127.0.0.1", zkdrv::kInvalidParameter},   // IP version 5
        {{0, 5000, 200, 4}, "", zkdrv::kInvalidParameter},
        {{0, 5000, 200, 4}, nullptr, zkdrv::kInvalidParameter},
        {{0, 5000, 200, 4}, "::1", zkdrv::kAddressNotResolved},  // IPv6 text, IPv4 asked
        {{0, 5000, 200, 6}, "127.0.0.1", zkdrv::kAddressNotResolved},
    };
    for (const Case& c : cases) {
        // Reset to 5 on each case, so every case separately proves that a refused Init zeroes the
        // handle.
        std::uint32_t handle = 5;
        // A null Host is streamed as "(null)", since inserting a null char pointer into a stream
        // is undefined.
        EXPECT_EQ(init(&handle, c.Block.data(), c.Host), c.Code) << (c.Host ? c.Host : "(null)");
        EXPECT_EQ(handle, 0u);
    }
}

}  // namespace
