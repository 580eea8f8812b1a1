/*
 * Tests the driver layer against recording libraries, which log each call with its arguments and
 * return results the test sets in advance. Before a call goes to a library, the layer loads the
 * library file of the interface kind from the folder given by SetDriverSearchFolder. After that,
 * Open, Configure, Transfer and Close are forwarded to the library. The layer keeps one library
 * loaded at a time, and DriverLoaded reports whether one is. The layer's own codes are 10 when no
 * library is loaded or the kind is unknown. They are 100 plus the kind when the file cannot be
 * loaded, and codes such as 102 and 113 when a file is not a usable library. The fixture resets
 * the folder and unloads the library after each test, so no test starts with a library left
 * loaded.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RecordingDriver.h"
#include "comm/DriverLayer.h"

namespace zk {
namespace {

using zktest::RecordingDriver;

class DriverLayerTest : public ::testing::Test {
protected:
    // Every test starts from the folder of recording libraries unless it sets another.
    void SetUp() override { SetDriverSearchFolder(zktest::kRecordingFolder); }
    void TearDown() override {
        std::uint32_t none = 0;
        DriverClose(ikCom, none);  // whatever kind: unloads what is loaded
        for (const InterfaceKind kind : kInterfaceKinds) DriverClose(kind, none);
        SetDriverSearchFolder({});
    }

    // A zeroed parameter block and handle, shared by the calls of one test.
    DriverParamBlock block{};
    std::uint32_t handle = 0;
};

TEST_F(DriverLayerTest, KindAboveSixTouchesNoLibrary) {
    // Kinds run from 0 to 6, so 7 is unknown. Each call returns 10 without loading any library.
    const auto seven = static_cast<InterfaceKind>(7);
    EXPECT_EQ(DriverOpen(seven, handle, block), 10u);
    EXPECT_FALSE(DriverLoaded());
    EXPECT_EQ(DriverConfigure(seven, handle, 9600, 1, 2, 500), 10u);
    EXPECT_EQ(DriverClose(seven, handle), 10u);
}

TEST_F(DriverLayerTest, MissingLibraryGivesLoadCodeAndItsText) {
    SetDriverSearchFolder(zktest::kEmptyFolder);
    for (const InterfaceKind kind : kInterfaceKinds) {
        // A missing file gives 100 plus the kind, and its text names the file this kind would have
        // loaded.
        EXPECT_EQ(DriverOpen(kind, handle, block), 100u + kind);
        EXPECT_FALSE(DriverLoaded());
        EXPECT_EQ(DriverErrorString(kind, 100 + kind),
                  "chyba inicializace knihovny " + std::string(DriverFileName(kind)));
    }
}

TEST_F(DriverLayerTest, FileThatIsNotALibrary) {
    SetDriverSearchFolder(zktest::kNotALibraryFolder);
    // A file that exists but is no library gives 102 for the PCI card and leaves nothing loaded.
    EXPECT_EQ(DriverOpen(ikPciCard, handle, block), 102u);
    EXPECT_FALSE(DriverLoaded());
}

TEST_F(DriverLayerTest, LibraryWithoutGetConfigIsUnloaded) {
    SetDriverSearchFolder(zktest::kNoGetConfigFolder);
    // A library lacking GetConfig is refused with 113 and unloaded again. A later Transfer
    // therefore finds no library and returns 10.
    EXPECT_EQ(DriverOpen(ikUsbConverter, handle, block), 113u);
    EXPECT_FALSE(DriverLoaded());
    EXPECT_EQ(DriverErrorString(ikUsbConverter, 113), "chybná knihovna ZK9020.DLL");
    std::uint32_t d1 = 0, status = 0;
    SlotBuffer request{}, reply{};
    EXPECT_EQ(DriverTransfer(ikUsbConverter, 1, request, reply, d1, status), 10u);
}

TEST_F(DriverLayerTest, ErrorTextsOfTheLayersOwnCodes) {
    struct Case {
        InterfaceKind Kind;
        std::uint32_t Code;
        const char* Text;
    };
    const auto nine = static_cast<InterfaceKind>(9);
    // Only 100-106 and 110-116 have texts. Each text follows the code, not the kind passed:
    // ikModbusCom with 110 names ZKCOM.DLL, and ikCom with 116 names ZK9050U.DLL.
    const Case cases[] = {
        {ikCom, 108, "neznámý chybový kód"},
        {ikUsbConverter, 117, "neznámý chybový kód"},
        {nine, 107, "neznámý chybový kód"},
        {ikCom, 109, "neznámý chybový kód"},
        {ikCom, 0xFFFFFFFF, "neznámý chybový kód"},
        {ikModbusCom, 110, "chybná knihovna ZKCOM.DLL"},
        {ikCom, 116, "chybná knihovna ZK9050U.DLL"},
        {ikPciCard, 104, "chyba inicializace knihovny ZK9010.DLL"},
    };
    for (const auto& c : cases) {
        CodeText text{};
        EXPECT_EQ(DriverErrorText(c.Kind, c.Code, text), 0u) << c.Code;
        EXPECT_EQ(CodesToText(text), c.Text) << c.Code;
    }
}

TEST_F(DriverLayerTest, LibraryCodeWithoutLibraryHasNoText) {
    CodeText text{};
    // Code 5 belongs to a library and none is loaded, so the call returns 10. The buffer, filled
    // with 'x' beforehand, must come back empty.
    text.fill('x');
    EXPECT_EQ(DriverErrorText(ikCom, 5, text), 10u);
    EXPECT_EQ(CodesToText(text), "");
}

TEST_F(DriverLayerTest, InitFormsPerKind) {
    // Distinct values in slots 0-3 and 15 show which parts of the block each kind's Init receives.
    block = {9, 5000, 1500, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 77};
    struct Case {
        InterfaceKind Kind;
        std::uint32_t ArgCount;
    };
    for (const Case c :
         {Case{ikCom, 2}, Case{ikIsaCard, 2}, Case{ikPciCard, 1}, Case{ikUsbConverter, 1},
          Case{ikLanConverter, 3}, Case{ikModbusCom, 2}, Case{ikPciEuartCard, 2}}) {
        // Each kind gets its own recording library, named by DriverFileName. Closing at the end of
        // the loop body unloads it before the next kind.
        RecordingDriver recorder(std::string(DriverFileName(c.Kind)));
        handle = 0;
        ASSERT_EQ(DriverOpen(c.Kind, handle, block, "plc-Žďár"), 0u) << c.Kind;
        // 0x1234 is the handle the recording Init hands back unless SetHandles says otherwise.
        EXPECT_EQ(handle, 0x1234u);
        const auto inits = recorder.CallsOf("Init");
        ASSERT_EQ(inits.size(), 1u);
        EXPECT_EQ(inits[0].ArgCount, c.ArgCount) << c.Kind;
        // Two-argument kinds that do not pass the block get block slot 0 (9) as their second
        // argument.
        if (c.ArgCount == 2 && !inits[0].HasBlock) {
            EXPECT_EQ(inits[0].Args[1], 9u) << c.Kind;
        }
        if (c.Kind == ikLanConverter) {
            EXPECT_EQ(inits[0].Block[0], 0u);  // the address is its own argument
            EXPECT_EQ(inits[0].Block[1], 5000u);
            EXPECT_EQ(inits[0].Block[2], 1500u);
            EXPECT_EQ(inits[0].Block[3], 4u);
            EXPECT_EQ(std::string(inits[0].IpAddress), "plc-\x8E\xEF\xE1r");  // Windows-1250
        }
        // The PCI EUART card receives the whole block, up to its last slot.
        if (c.Kind == ikPciEuartCard) {
            EXPECT_EQ(inits[0].Block[0], 9u);
            EXPECT_EQ(inits[0].Block[15], 77u);
        }
        EXPECT_EQ(DriverClose(c.Kind, handle), 0u);
    }
}

TEST_F(DriverLayerTest, ConfigurePassesTimeoutOnlyToModbus) {
    for (const InterfaceKind kind : {ikCom, ikModbusCom}) {
        RecordingDriver recorder(std::string(DriverFileName(kind)));
        ASSERT_EQ(DriverOpen(kind, handle, block), 0u);
        // SetConfig receives the handle, then 600, 0 and 2 in the order given. The 1000 time-out
        // is appended only for Modbus, making five arguments instead of four.
        EXPECT_EQ(DriverConfigure(kind, handle, 600, 0, 2, 1000), 0u);
        const auto calls = recorder.CallsOf("SetConfig");
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].ArgCount, kind == ikModbusCom ? 5u : 4u);
        EXPECT_EQ(calls[0].Args[0], 0x1234u);
        EXPECT_EQ(calls[0].Args[1], 600u);
        EXPECT_EQ(calls[0].Args[2], 0u);
        EXPECT_EQ(calls[0].Args[3], 2u);
        if (kind == ikModbusCom) {
            EXPECT_EQ(calls[0].Args[4], 1000u);
        }
        DriverClose(kind, handle);
    }
}

TEST_F(DriverLayerTest, FailedInitKeepsLibraryForItsErrorText) {
    RecordingDriver recorder("ZK9010.DLL");
    // The recording Init returns 7, so Open returns 7. The library stays loaded so that its own
    // text for 7 ("rec 7") can be asked for.
    recorder.SetResult("Init", 7);
    EXPECT_EQ(DriverOpen(ikLanConverter, handle, block, "10.0.0.1"), 7u);
    EXPECT_TRUE(DriverLoaded());
    EXPECT_EQ(DriverErrorString(ikLanConverter, 7), "rec 7");
}

TEST_F(DriverLayerTest, CloseCallsDoneKeepsItsHandleAndUnloads) {
    RecordingDriver recorder("ZKCOM.DLL");
    // Init hands out 0x55 and Done leaves 0x66.
    recorder.SetHandles(0x55, 0x66);
    ASSERT_EQ(DriverOpen(ikCom, handle, block), 0u);
    ASSERT_EQ(handle, 0x55u);
    EXPECT_EQ(DriverClose(ikCom, handle), 0u);
    EXPECT_EQ(handle, 0x66u);  // what Done left
    EXPECT_FALSE(DriverLoaded());
    // Close calls Done, writes Done's handle back and unloads the library.
    EXPECT_EQ(recorder.Sequence(), (std::vector<std::string>{"Init", "Done"}));

    std::uint32_t d1 = 0, status = 0;
    SlotBuffer request{}, reply{};
    // After unloading, each call returns 10, and the recorder logs nothing more.
    EXPECT_EQ(DriverTransfer(ikCom, 0x55, request, reply, d1, status), 10u);
    EXPECT_EQ(DriverConfigure(ikCom, 0x55, 9600, 1, 2, 500), 10u);
    EXPECT_EQ(DriverClose(ikCom, handle), 10u);
    EXPECT_EQ(recorder.Sequence(), (std::vector<std::string>{"Init", "Done"}));
}

TEST_F(DriverLayerTest, ModbusReplyCopyFollowsTheCount) {
    RecordingDriver recorder("ZKMCOM.DLL");
    ASSERT_EQ(DriverOpen(ikModbusCom, handle, block), 0u);
    // Slot 3 carries a count of 8 and slot 7 the value 0xA7. Slots 8-15 are the data, and slot 16
    // lies beyond the count.
    std::vector<std::uint32_t> receive = {5,  69, 0, 8,  5,  102, 0,  0xA7, 63,
                                          63, 17, 0, 91, 92, 93,  94, 95};
    // The first argument is the status Send reports, 0 here.
    recorder.SetSend(0, 0, receive, 14);
    SlotBuffer request{}, reply{};
    reply.fill(0xEE);
    std::uint32_t d1 = 9, status = 9;
    EXPECT_EQ(DriverTransfer(ikModbusCom, handle, request, reply, d1, status), 0u);
    EXPECT_EQ(status, 0u);
    EXPECT_EQ(d1, 0xA7u);
    const std::vector<std::uint32_t> copied(reply.begin(), reply.begin() + 9);
    // Only the eight counted slots, 8-15, are copied into reply. Reply slot 8 keeps its 0xEE fill.
    EXPECT_EQ(copied, (std::vector<std::uint32_t>{63, 63, 17, 0, 91, 92, 93, 94, 0xEE}));
    const auto sends = recorder.CallsOf("Send");
    ASSERT_EQ(sends.size(), 1u);
    EXPECT_EQ(sends[0].Args[2], 12u);
}

TEST_F(DriverLayerTest, ModbusCountFromTheWireNeverOverrunsBuffers) {
    RecordingDriver recorder("ZKMCOM.DLL");
    ASSERT_EQ(DriverOpen(ikModbusCom, handle, block), 0u);
    std::vector<std::uint32_t> receive(1024, 0x42);
    // Both count slots are at their largest, so the copy is bounded by the received buffer. The
    // last slot written is reply[1015], the 1016 slots after the first eight, and reply[1016]
    // keeps its fill.
    receive[2] = 0xFFFF;  // slots carry 32 bits; only the low byte counts
    receive[3] = 0xFF;
    recorder.SetSend(0, 0, receive, 1024);
    SlotBuffer request{}, reply{};
    reply.fill(0xEE);
    std::uint32_t d1 = 0, status = 0;
    EXPECT_EQ(DriverTransfer(ikModbusCom, handle, request, reply, d1, status), 0u);
    EXPECT_EQ(reply[1015], 0x42u);
    EXPECT_EQ(reply[1016], 0xEEu);
}

TEST_F(DriverLayerTest, ModbusErrorCopiesNothing) {
    RecordingDriver recorder("ZKMCOM.DLL");
    ASSERT_EQ(DriverOpen(ikModbusCom, handle, block), 0u);
    // Send reports status 4. The transfer itself still returns 0, but d1 is zeroed and no reply
    // slot is filled.
    recorder.SetSend(4, 0, std::vector<std::uint32_t>(16, 0x42), 16);
    SlotBuffer request{}, reply{};
    std::uint32_t d1 = 9, status = 0;
    EXPECT_EQ(DriverTransfer(ikModbusCom, handle, request, reply, d1, status), 0u);
    EXPECT_EQ(status, 4u);
    EXPECT_EQ(d1, 0u);
    EXPECT_EQ(reply[0], 0u);
}

}  // namespace
}  // namespace zk
