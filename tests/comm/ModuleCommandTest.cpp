/*
 * Tests ModuleCommand, which sends one module exchange through the driver library for an interface
 * kind, and DriverModuleLink, which is built on it. The fixture points the driver search at a
 * recording folder and opens a RecordingDriver for the chosen kind. Each test then either inspects
 * the request slots the recorder captured or hands it a canned reply, and checks the decoded data
 * bytes and the status. The cases cover the Trelbus and Modbus request layouts, reply decoding,
 * failures, a zero handle and a missing library.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RecordingDriver.h"
#include "comm/DriverLayer.h"
#include "comm/ModuleCommand.h"
#include "comm/ModuleLink.h"
#include "core/TData.h"
#include "protocol/CommandSet.h"

namespace zk {
namespace {

using zktest::RecordingDriver;

// Copies the first n captured slots into a vector, so a whole prefix is compared in one
// expectation; n must not exceed the captured request length.
std::vector<std::uint32_t> FirstSlots(const std::uint32_t* slots, std::size_t n) {
    return std::vector<std::uint32_t>(slots, slots + n);
}

class ModuleCommandTest : public ::testing::Test {
protected:
    // The kind is stored before anything can fail, so that TearDown knows what to close. The
    // recorder exists before DriverOpen is called. The ASSERT only ends Open, not the calling
    // test.
    void Open(InterfaceKind which) {
        kind = which;
        recorder = std::make_unique<RecordingDriver>(std::string(DriverFileName(kind)));
        DriverParamBlock block{};
        ASSERT_EQ(DriverOpen(kind, handle, block), 0u);
    }
    void SetUp() override { SetDriverSearchFolder(zktest::kRecordingFolder); }
    // Closes only a kind that Open set, because the out-of-range default fails IsInterfaceKind. It
    // also clears the search folder so that later tests do not load from the recording folder.
    void TearDown() override {
        if (IsInterfaceKind(kind)) DriverClose(kind, handle);
        SetDriverSearchFolder({});
    }

    InterfaceKind kind = static_cast<InterfaceKind>(99);  // none opened
    std::uint32_t handle = 0;
    std::unique_ptr<RecordingDriver> recorder;
    SlotBuffer reply{};
    std::uint8_t status = 0;
};

// Exactly one Send is expected. Its nine slots start with the module address 5, and the cell
// number 63 that ReadConfigData put in the data appears twice.
TEST_F(ModuleCommandTest, TrelbusRequestSlots) {
    Open(ikCom);
    FrameData data = ReadConfigData(63);
    ModuleCommand(kind, handle, 5, cmdReadConfig, ConfigPage(63), data, status, reply);
    const auto sends = recorder->CallsOf("Send");
    ASSERT_EQ(sends.size(), 1u);
    EXPECT_EQ(FirstSlots(sends[0].Request, 9),
              (std::vector<std::uint32_t>{5, 102, 0, 0, 63, 63, 0, 0, 0}));
}

// The Modbus request is the same nine Trelbus slots shown in the ikCom test, placed after a
// four-slot prefix {5, 69, 0, 8}. The page argument here is 0.
TEST_F(ModuleCommandTest, ModbusRequestSlots) {
    Open(ikModbusCom);
    FrameData data = ReadConfigData(63);
    ModuleCommand(kind, handle, 5, cmdReadConfig, 0, data, status, reply);
    const auto sends = recorder->CallsOf("Send");
    ASSERT_EQ(sends.size(), 1u);
    EXPECT_EQ(FirstSlots(sends[0].Request, 13),
              (std::vector<std::uint32_t>{5, 69, 0, 8, 5, 102, 0, 0, 63, 63, 0, 0, 0}));
}

// The canned reply ends with 63, 63, 17, 0, and these become data bytes 1-4 behind a zero byte 0.
// Status starts at 99, so the test proves that ModuleCommand writes 0 and does not just leave the
// value.
TEST_F(ModuleCommandTest, ModbusReplyGivesDataBytes) {
    Open(ikModbusCom);
    recorder->SetSend(0, 0, {5, 69, 0, 8, 5, 102, 0, 0, 63, 63, 17, 0}, 12);
    FrameData data = ReadConfigData(63);
    status = 99;
    ModuleCommand(kind, handle, 5, cmdReadConfig, 0, data, status, reply);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(data, (FrameData{0, 63, 63, 17, 0}));
}

// Reply slots wider than 8 bits keep only their low byte: 0x1FF gives 0xFF, 0x139 gives 0x39 and
// 0x103 gives 0x03. The bytes 0x39, 0x30, 0x80 with exponent 3 then decode to -12.345.
TEST_F(ModuleCommandTest, TrelbusReplyTakesLowBytes) {
    Open(ikLanConverter);
    recorder->SetSend(0, 0x1FF, {0x139, 0x30, 0x80, 0x103});
    FrameData data;
    ModuleCommand(kind, handle, 1, cmdRead, regAinValue, data, status, reply);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(data, (FrameData{0xFF, 0x39, 0x30, 0x80, 0x03}));
    EXPECT_DOUBLE_EQ(ScaledValueOf(data), -12.345);
}

// A nonzero Send result is reported even over a reply status (3 beats 7). With a result of 0 the
// reply status 7 comes through. In every case the data ends all zero despite the canned bytes.
// Each pass reopens and closes the single fixture handle.
TEST_F(ModuleCommandTest, FailuresZeroTheDataBytes) {
    struct Case {
        std::uint32_t Result;
        std::uint32_t Status;
        std::uint8_t Expected;
    };
    for (const Case c : {Case{3, 0, 3}, Case{0, 7, 7}, Case{3, 7, 3}}) {
        Open(ikCom);
        recorder->SetResult("Send", c.Result);
        recorder->SetSend(c.Status, 0x11, {1, 2, 3, 4});
        FrameData data{0, 9, 9, 9, 9};
        ModuleCommand(kind, handle, 1, cmdRead, 0, data, status, reply);
        EXPECT_EQ(status, c.Expected);
        EXPECT_EQ(data, FrameData{});
        DriverClose(kind, handle);
    }
}

// A zero handle returns before any Send, so data, status and every reply slot keep their prefilled
// values.
TEST_F(ModuleCommandTest, HandleZeroChangesNothing) {
    Open(ikCom);
    FrameData data{1, 2, 3, 4, 5};
    status = 42;
    reply.fill(0x77);
    ModuleCommand(kind, 0, 1, cmdRead, 0, data, status, reply);
    EXPECT_EQ(data, (FrameData{1, 2, 3, 4, 5}));
    EXPECT_EQ(status, 42);
    EXPECT_EQ(reply[0], 0x77u);
    EXPECT_TRUE(recorder->CallsOf("Send").empty());
}

// Open is never called here, so no library is loaded. The handle is nonzero so that the
// zero-handle early return is not what gets tested.
TEST_F(ModuleCommandTest, NoLibraryGivesStatusTen) {
    FrameData data{1, 2, 3, 4, 5};
    ModuleCommand(ikCom, 0x1234, 1, cmdRead, 0, data, status, reply);
    EXPECT_EQ(status, 10);
    EXPECT_EQ(data, FrameData{});
}

}  // namespace
}  // namespace zk

namespace {

// Without an open library the link reports a failure, never the request's
// own bytes as a reply.
TEST(DriverModuleLinkTest, NoHandleIsAFailure) {
    zk::TData data;
    data.DriverHandle = 0;
    zk::DriverModuleLink link(data, 1);
    // A zero DriverHandle is the no-library case: a nonzero status, zeroed data and a nonempty
    // text.
    const zk::ModuleReply reply = link.ReadCell(63);
    EXPECT_NE(reply.Status, 0);
    EXPECT_EQ(reply.Data, zk::FrameData{});
    EXPECT_FALSE(reply.Text.empty());
}

}  // namespace
