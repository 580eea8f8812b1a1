// The connection set-up against recording driver libraries: which entry
// points it calls, with which values, in which order, and what it leaves in
// the record and the window on every path.
#include <gtest/gtest.h>

#include <memory>

#include "RecordingDriver.h"
#include "TestHost.h"
#include "comm/DriverLayer.h"
#include "protocol/Win1250.h"
#include "ui/ConnectionWindowLogic.h"

namespace {

using zktest::RecordingDriver;
using Sequence = std::vector<std::string>;

constexpr const char* kInitialising = "Probíhá inicializace připojení";
constexpr const char* kSuccessPrefix = "Připojení úspěšně inicializováno. Připojen modul   ";
constexpr std::uint32_t kInitHandle = 0x1234;

class ConnectionSetupRecording : public ::testing::Test {
protected:
    // Driver loading is pointed at the recording folder, so each library the set-up loads is one
    // of the recording drivers this fixture registers.
    void SetUp() override { zk::SetDriverSearchFolder(zktest::kRecordingFolder); }
    // Runs after every test, including failed set-ups, and closes with whatever interface and
    // handle the record was left holding.
    void TearDown() override {
        std::uint32_t handle = data.DriverHandle;
        zk::DriverClose(data.InterfaceType, handle);
        // The search folder is cleared so later tests do not load the recording drivers.
        zk::SetDriverSearchFolder({});
    }

    // Each driver lives in its own heap allocation, so the returned reference stays valid when
    // later calls grow the vector.
    RecordingDriver& Library(const std::string& fileName) {
        libraries.push_back(std::make_unique<RecordingDriver>(fileName));
        return *libraries.back();
    }

    // Opens the window on the record and chooses an interface.
    void Open(int kind) {
        // A new window is built on every call, so FormShow fills the form from the record as it
        // stands now, not from an earlier window.
        window = std::make_unique<zk::ConnectionWindowLogic>(host, &data);
        window->FormShow();
        Choose(kind);
    }
    // The index alone changes nothing; ComboBox2Change must follow for the rows and fields to
    // follow the new interface.
    void Choose(int kind) {
        window->Input().ComboBox2Index = kind;
        window->ComboBox2Change();
    }
    zk::ConnectionWindowState& Input() { return window->Input(); }
    const zk::ConnectionWindowState& State() const { return window->State(); }
    void SetUpConnection() {
        // Earlier statuses are dropped so that TextsOf(0) holds only this set-up's panel texts.
        host.Statuses.clear();
        window->Button1Click();
    }

    std::vector<std::unique_ptr<RecordingDriver>> libraries;
    zk::TData data;
    zktest::TestHost host;
    // Declared after data and host, so the window is destroyed before the record and the host it
    // points to.
    std::unique_ptr<zk::ConnectionWindowLogic> window;
};

TEST_F(ConnectionSetupRecording, SuccessStoresTheConnectionAndTheIdentification) {
    RecordingDriver& com = Library("ZKCOM.DLL");
    // 0x8A is "Š" in Windows-1250; a code 0 counts as a character.
    com.SetSend(0, 0, {'Z', 0x8A, 0, 'k'});
    // 99 cannot come from a fresh driver, so the check below fails if the initialising text is
    // never painted.
    std::size_t callsWhenPainted = 99;
    host.OnStatus = [&](const zktest::TestHost::Status& s) {
        // Counts the driver calls made when the initialising text is painted; zero proves the text
        // is shown before Init.
        if (s.Text == kInitialising) callsWhenPainted = com.Calls().size();
    };
    Open(zk::ikCom);
    Input().Edit1Text = "5";
    Input().Edit2Text = "4";
    // Speed index 5 becomes 19200 baud and parity index 2 is passed as 2, as SetConfig and the
    // record show below.
    Input().ComboBox1Index = 5;
    Input().ComboBox3Index = 2;
    SetUpConnection();

    EXPECT_EQ(callsWhenPainted, 0u);
    EXPECT_EQ(com.Sequence(), (Sequence{"Init", "SetConfig", "Send", "Send", "Send"}));
    // Init's second argument is the port typed into Edit2.
    EXPECT_EQ(com.CallsOf("Init")[0].Args[1], 4u);
    const auto setConfig = com.CallsOf("SetConfig")[0];
    EXPECT_EQ(setConfig.ArgCount, 4u);
    EXPECT_EQ(std::vector<std::uint32_t>(setConfig.Args, setConfig.Args + 4),
              (std::vector<std::uint32_t>{kInitHandle, 19200, 0, 2}));
    const auto sends = com.CallsOf("Send");
    // Three Send calls fetch the name in three parts: the address from Edit1, then 200, then the
    // part number 0, 1, 2, then zeros.
    for (std::uint32_t part = 0; part < 3; ++part) {
        EXPECT_EQ(sends[part].Args[0], kInitHandle);
        EXPECT_EQ(std::vector<std::uint32_t>(sends[part].Request, sends[part].Request + 8),
                  (std::vector<std::uint32_t>{5, 200, part, 0, 0, 0, 0, 0}));
    }

    // Every reply returns the same four bytes, so all three parts convert to the same text, with
    // the code 0 kept as a byte.
    const std::string piece = zk::Win1250ToUtf8(std::string("Z\x8A\0k", 4));
    // The name is part 0, part 1, " v." and part 2.
    const std::string name = piece + piece + " v." + piece;
    EXPECT_EQ(data.ModuleName, name);
    // Each part is 5 UTF-8 bytes ('Z' 1, the converted 0x8A 2, the code 0 1, 'k' 1), so 3 × 5 + 3
    // for " v." gives 18.
    EXPECT_EQ(data.ModuleName.size(), 3 * 5 + 3u);
    // Shown escaped: a code 0 is no character a window can show.
    const std::string shownPiece = zk::Win1250ToUtf8("Z\x8A") + "\\x00k";
    EXPECT_EQ(host.TextsOf(0), (Sequence{kInitialising, kSuccessPrefix + shownPiece + shownPiece +
                                                            " v." + shownPiece}));
    // These record fields are written only by a successful set-up; the failure test below checks
    // that they stay unchanged.
    EXPECT_TRUE(data.Connected);
    EXPECT_EQ(data.DriverHandle, kInitHandle);
    EXPECT_EQ(data.ModuleAddress, 5);
    EXPECT_EQ(data.BaudRate, 19200u);
    EXPECT_EQ(data.Parity, 2);
    EXPECT_EQ(data.ComPort, 4);
    EXPECT_EQ(data.ConnectionStatusText, "V pořádku");
    // A successful set-up leaves the window open.
    EXPECT_EQ(host.CloseCount, 0);
}

struct FailureCase {
    const char* Name;
    // SetResult applies to this name, so a failing "Send" fails the first Send, which is the
    // identification request.
    const char* Entry;  // the entry point that fails
    // The value the failing entry point returns.
    std::uint32_t Result;
    // The status the Send reply carries; a nonzero status fails the identification even when Send
    // itself succeeds.
    std::uint32_t SendStatus;
    // Ends with "Done" whenever Init succeeded, because the library is closed again after a later
    // step fails.
    Sequence Calls;
    std::string Panel;
};

class SetUpFailure : public ConnectionSetupRecording,
                     public ::testing::WithParamInterface<FailureCase> {};

TEST_P(SetUpFailure, LeavesNoConnectionAndKeepsTheOldIdentification) {
    const FailureCase& c = GetParam();
    RecordingDriver& com = Library("ZKCOM.DLL");
    // The first handle is the one Init hands out and the second the one Done leaves behind; the
    // record keeps the second after a close.
    com.SetHandles(kInitHandle, 0x55);
    com.SetResult(c.Entry, c.Result);
    com.SetSend(c.SendStatus, 0, {'Z', 'K', '-', '4'});
    // Set before the set-up to prove that a failure keeps the old identification and status text.
    data.ModuleName = "ZK-4410 v.1.00";
    data.ConnectionStatusText = "V pořádku";
    Open(zk::ikCom);
    Input().Edit1Text = "7";
    Input().Edit2Text = "3";
    // These values differ from what a fresh record holds, so the checks below show they were never
    // stored.
    Input().ComboBox1Index = 6;
    Input().ComboBox3Index = 1;
    SetUpConnection();

    EXPECT_EQ(com.Sequence(), c.Calls);
    EXPECT_EQ(host.TextsOf(0), (Sequence{kInitialising, c.Panel}));
    EXPECT_FALSE(data.Connected);
    // Only a case that closed the library gets a handle back from Done.
    if (c.Calls.back() == "Done") {
        EXPECT_EQ(data.DriverHandle, 0x55u);
    }
    // The interface fields are stored as soon as they are read ...
    EXPECT_EQ(data.InterfaceType, zk::ikCom);
    EXPECT_EQ(data.ComPort, 3);
    // ... the rest only on success.
    EXPECT_EQ(data.ModuleAddress, 1);
    EXPECT_EQ(data.BaudRate, 9600u);
    EXPECT_EQ(data.Parity, 0);
    EXPECT_EQ(data.ModuleName, "ZK-4410 v.1.00");
    EXPECT_EQ(data.ConnectionStatusText, "V pořádku");
    // The typed address stays in the form after a failure.
    EXPECT_EQ(State().Edit1Text, "7");
}

// Init and SetConfig failures get the "Chyba inicializace připojení" prefix; identification
// failures show only the library's text. An Init failure has no handle to close, so there is no
// Done.
INSTANTIATE_TEST_SUITE_P(
    EveryStep, SetUpFailure,
    ::testing::Values(
        FailureCase{"Init", "Init", 5, 0, {"Init"}, "Chyba inicializace připojení - rec 5"},
        FailureCase{"SetConfig",
                    "SetConfig",
                    6,
                    0,
                    {"Init", "SetConfig", "Done"},
                    "Chyba inicializace připojení - rec 6"},
        FailureCase{"IdentifyStatus", "Send", 0, 9, {"Init", "SetConfig", "Send", "Done"}, "rec 9"},
        FailureCase{
            "IdentifyResult", "Send", 3, 0, {"Init", "SetConfig", "Send", "Done"}, "rec 3"}),
    [](const ::testing::TestParamInfo<FailureCase>& p) { return std::string(p.param.Name); });

TEST_F(ConnectionSetupRecording, AMissingLibraryIsReportedWithTheToolsText) {
    // The empty folder holds no library, so loading ZK9010.DLL for the LAN converter fails and the
    // panel names that library.
    zk::SetDriverSearchFolder(zktest::kEmptyFolder);
    Open(zk::ikLanConverter);
    SetUpConnection();
    EXPECT_EQ(State().Panel1Text,
              "Chyba inicializace připojení - chyba inicializace knihovny ZK9010.DLL");
    EXPECT_FALSE(data.Connected);
    // A failed load leaves no library loaded.
    EXPECT_FALSE(zk::DriverLoaded());
}

TEST_F(ConnectionSetupRecording, ASetUpWhileConnectedClosesTheOldConnectionFirst) {
    RecordingDriver& com = Library("ZKCOM.DLL");
    RecordingDriver& usb = Library("ZK9020.DLL");
    Open(zk::ikCom);
    SetUpConnection();
    ASSERT_TRUE(data.Connected);

    // Same library again, this time failing at Init: Done of the old
    // connection comes before the new Init.
    com.SetResult("Init", 4);
    SetUpConnection();
    EXPECT_EQ(com.Sequence(),
              (Sequence{"Init", "SetConfig", "Send", "Send", "Send", "Done", "Init"}));
    // Done is given the handle of the connection being replaced.
    EXPECT_EQ(com.CallsOf("Done")[0].HandleIn, kInitHandle);
    EXPECT_FALSE(data.Connected);

    // A failed set-up left no connection, so the next one closes nothing.
    com.Reset();
    // The USB converter loads ZK9020.DLL; the COM library is not touched, not even to close it.
    Choose(zk::ikUsbConverter);
    SetUpConnection();
    EXPECT_TRUE(com.Sequence().empty());
    EXPECT_EQ(usb.Sequence(), (Sequence{"Init", "SetConfig", "Send", "Send", "Send"}));

    // No interface chosen: the open connection is still closed first.
    Choose(-1);
    SetUpConnection();
    EXPECT_EQ(usb.Sequence().back(), "Done");
    EXPECT_EQ(State().Panel1Text, "Neznámý typ rozhraní");
    // A set-up with no interface stores 255 as the interface type.
    EXPECT_EQ(data.InterfaceType, 255);
    EXPECT_FALSE(data.Connected);
}

TEST_F(ConnectionSetupRecording, ConnectionStatusTextChangesOnlyOnSuccess) {
    RecordingDriver& com = Library("ZKCOM.DLL");
    Open(zk::ikCom);
    SetUpConnection();
    // The first set-up succeeded and set the status text; this one fails at SetConfig.
    com.SetResult("SetConfig", 8);
    SetUpConnection();
    ASSERT_FALSE(data.Connected);
    // A fresh window fills the panel from the record, which still holds the first success's text.
    Open(zk::ikCom);
    EXPECT_EQ(State().Panel1Text, "V pořádku");
}

struct LineCase {
    int Speed, Parity;
    std::uint32_t Baud, ParityCode, Timeout;
};

TEST_F(ConnectionSetupRecording, ModbusGetsSpeedParityAndReplyTimeout) {
    RecordingDriver& modbus = Library("ZKMCOM.DLL");
    // Speed index 0 to 8 maps to 600 to 115200 baud, and index -1 maps to 9600. Parity index 0, 1,
    // 2 goes out as 1, 2, 0. The reply timeout is 1000 below 2400 baud and 500 from 2400 up.
    const LineCase cases[] = {
        {0, 0, 600, 1, 1000}, {1, 1, 1200, 2, 1000},  {2, 2, 2400, 0, 500},
        {4, 2, 9600, 0, 500}, {8, 0, 115200, 1, 500}, {-1, -1, 9600, 1, 500},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.Speed);
        // One driver serves every round, so its record is cleared each time.
        modbus.Reset();
        Open(zk::ikModbusCom);
        Input().ComboBox1Index = c.Speed;
        Input().ComboBox3Index = c.Parity;
        SetUpConnection();
        const auto calls = modbus.CallsOf("SetConfig");
        ASSERT_EQ(calls.size(), 1u);
        // Five arguments: the handle, followed by the four line values checked next.
        EXPECT_EQ(calls[0].ArgCount, 5u);
        EXPECT_EQ(std::vector<std::uint32_t>(calls[0].Args + 1, calls[0].Args + 5),
                  (std::vector<std::uint32_t>{c.Baud, c.ParityCode, 2, c.Timeout}));
        EXPECT_EQ(data.BaudRate, c.Baud);
        // The record keeps the parity index itself, so -1 is stored as 255.
        EXPECT_EQ(data.Parity, static_cast<std::uint8_t>(c.Parity));
        // The Modbus request tunnels the frame after slave, 69, 0, 8.
        const auto send = modbus.CallsOf("Send")[0];
        EXPECT_EQ(std::vector<std::uint32_t>(send.Request, send.Request + 6),
                  (std::vector<std::uint32_t>{1, 69, 0, 8, 1, 200}));
    }
}

TEST_F(ConnectionSetupRecording, CardsGetTheirInitForms) {
    RecordingDriver& pci = Library("ZK9030.DLL");
    RecordingDriver& euart = Library("ZK9050U.DLL");
    Open(zk::ikPciCard);
    SetUpConnection();
    // The PCI card's Init takes a single argument and leaves the record's parameter block empty.
    EXPECT_EQ(pci.CallsOf("Init")[0].ArgCount, 1u);
    EXPECT_EQ(data.DriverParams, zk::DriverParamBlock{});

    Choose(zk::ikPciEuartCard);
    // The EUART controller index goes into word 3 of the 16-word block passed to Init, with every
    // other word zero.
    Input().ComboBox4Index = 3;
    SetUpConnection();
    const auto init = euart.CallsOf("Init")[0];
    EXPECT_EQ(std::vector<std::uint32_t>(init.Block, init.Block + 16),
              (std::vector<std::uint32_t>{0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(data.EuartController, 3);
    EXPECT_TRUE(data.Connected);
}

struct TextCase {
    // The text typed into the field.
    const char* Text;
    // The value the driver receives and the record stores.
    std::uint32_t Value;
    // The field's text after the set-up has rewritten it.
    const char* Shown;
};

TEST_F(ConnectionSetupRecording, AddressAndComPortTextRules) {
    RecordingDriver& com = Library("ZKCOM.DLL");
    const TextCase addresses[] = {
        {"300", 44, "44"}, {"abc", 0, "0"}, {"-1", 255, "255"}, {"", 0, "0"}};
    for (const TextCase& c : addresses) {
        SCOPED_TRACE(c.Text);
        com.Reset();
        Open(zk::ikCom);
        Input().Edit1Text = c.Text;
        SetUpConnection();
        EXPECT_EQ(com.CallsOf("Send")[0].Request[0], c.Value);
        EXPECT_EQ(State().Edit1Text, c.Shown);
        EXPECT_EQ(data.ModuleAddress, c.Value);
    }
    // Port: slot 0 and the field get the low 16 bits, ComPort the low 8.
    const TextCase ports[] = {
        {"abc", 1, "1"}, {"300", 300, "300"}, {"65537", 1, "1"}, {"-1", 65535, "65535"}};
    for (const TextCase& c : ports) {
        SCOPED_TRACE(c.Text);
        com.Reset();
        Open(zk::ikCom);
        Input().Edit2Text = c.Text;
        SetUpConnection();
        EXPECT_EQ(com.CallsOf("Init")[0].Args[1], c.Value);
        EXPECT_EQ(State().Edit2Text, c.Shown);
        EXPECT_EQ(data.ComPort, c.Value & 0xFF);
    }
}

TEST_F(ConnectionSetupRecording, IsaBaseTextRules) {
    RecordingDriver& isa = Library("ZK9040.DLL");
    // "2a0h" is read as 0x2A0, while "02a0h" and "2g0h" end at 0x300; the field is rewritten in
    // upper-case hex with a trailing h.
    const TextCase cases[] = {
        {"2a0h", 0x2A0, "2A0h"}, {"300", 0x300, "300h"},  {"02a0h", 0x300, "300h"},
        {"2g0h", 0x300, "300h"}, {"FFFh", 0xFFF, "FFFh"},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.Text);
        isa.Reset();
        Open(zk::ikIsaCard);
        Input().Edit2Text = c.Text;
        SetUpConnection();
        EXPECT_EQ(isa.CallsOf("Init")[0].Args[1], c.Value);
        EXPECT_EQ(State().Edit2Text, c.Shown);
        EXPECT_EQ(data.IsaBaseAddress, c.Value);
    }
}

struct LanCase {
    const char* Ip;
    const char* Port;
    const char* Timeout;
    const char* Panel;  // null: the set-up goes on
};

TEST_F(ConnectionSetupRecording, LanChecksStopBeforeAnyLibraryIsLoaded) {
    RecordingDriver& lan = Library("ZK9010.DLL");
    const LanCase cases[] = {
        {"", "5000", "2000", "Neplatná IP adresa"},
        {"10.0.0.7", "65536", "2000", "Neplatný UDP port"},
        {"10.0.0.7", "-1", "2000", "Neplatný UDP port"},
        {"10.0.0.7", "udp", "2000", "Neplatný UDP port"},
        {"10.0.0.7", "65535", "65536", "Neplatný UDP timeout"},
        {"10.0.0.7", "65535", "", "Neplatný UDP timeout"},
    };
    for (const LanCase& c : cases) {
        SCOPED_TRACE(std::string(c.Ip) + "/" + c.Port + "/" + c.Timeout);
        // The record is reset each round so the previous round's stored fields do not carry over.
        data = zk::TData{};
        Open(zk::ikLanConverter);
        Input().Edit2Text = c.Ip;
        Input().Edit3Text = c.Port;
        Input().Edit4Text = c.Timeout;
        SetUpConnection();
        EXPECT_EQ(host.TextsOf(0), (Sequence{kInitialising, c.Panel}));
        EXPECT_TRUE(lan.Calls().empty());
        EXPECT_FALSE(zk::DriverLoaded());
        EXPECT_FALSE(data.Connected);
        EXPECT_EQ(data.InterfaceType, zk::ikLanConverter);
        // A non-empty IP address is stored even though a later check stops the set-up.
        if (*c.Ip != '\0') {
            EXPECT_EQ(data.IpAddress, c.Ip);
        }
    }
}

TEST_F(ConnectionSetupRecording, LanTimeoutIsRaisedToOneSecond) {
    RecordingDriver& lan = Library("ZK9010.DLL");
    Open(zk::ikLanConverter);
    Input().Edit2Text = "10.0.0.7";
    Input().Edit3Text = "65535";
    // 500 is below the minimum, so the driver and the record get 1000.
    Input().Edit4Text = "500";
    SetUpConnection();
    const auto init = lan.CallsOf("Init")[0];
    EXPECT_EQ(std::string(init.IpAddress), "10.0.0.7");
    EXPECT_EQ(std::vector<std::uint32_t>(init.Block, init.Block + 5),
              (std::vector<std::uint32_t>{0, 65535, 1000, 4, 0}));
    EXPECT_EQ(data.UdpPort, 65535u);
    EXPECT_EQ(data.UdpTimeout, 1000u);
    EXPECT_EQ(data.IpVersion, 4);
    // The raised timeout is not written back to the field.
    EXPECT_EQ(State().Edit4Text, "500");
    EXPECT_TRUE(data.Connected);
}

}  // namespace
