// The connection window's form: rows per interface, list positions, the
// status text it opens with, and a window without a record.
#include <gtest/gtest.h>

#include "TestHost.h"
#include "ui/ConnectionWindowLogic.h"

namespace {

using zk::ConnectionWindowState;

struct Rows {
    // Hidden fields reduce to empty text or false, so only what is visible is compared.
    std::string Label3;  // empty: hidden
    bool Edit2, Combo4;
    std::string Label6;
    bool Edit3, Combo3;
    // True only when both the label and the edit of the fourth row are visible.
    bool Row4;
    std::string Edit2Text;
};

Rows RowsOf(const ConnectionWindowState& s) {
    return {s.Label3Visible ? s.Label3Caption : "",
            s.Edit2Visible,
            s.ComboBox4Visible,
            s.Label6Visible ? s.Label6Caption : "",
            s.Edit3Visible,
            s.ComboBox3Visible,
            s.Label7Visible && s.Edit4Visible,
            s.Edit2Visible ? s.Edit2Text : ""};
}

void ExpectRows(const ConnectionWindowState& s, const Rows& want) {
    const Rows got = RowsOf(s);
    EXPECT_EQ(got.Label3, want.Label3);
    EXPECT_EQ(got.Edit2, want.Edit2);
    EXPECT_EQ(got.Combo4, want.Combo4);
    EXPECT_EQ(got.Label6, want.Label6);
    EXPECT_EQ(got.Edit3, want.Edit3);
    EXPECT_EQ(got.Combo3, want.Combo3);
    EXPECT_EQ(got.Row4, want.Row4);
    EXPECT_EQ(got.Edit2Text, want.Edit2Text);
    // On every interface the radio buttons stay hidden and the first one stays checked.
    EXPECT_FALSE(s.RadioButton1Visible);
    EXPECT_FALSE(s.RadioButton2Visible);
    EXPECT_TRUE(s.RadioButton1Checked);
}

class ConnectionWindowTest : public ::testing::Test {
protected:
    ConnectionWindowTest() {
        // These values differ from a fresh record, so each check shows which record field fills
        // which field of the form.
        data.ComPort = 3;
        data.IsaBaseAddress = 0x2A0;
        data.IpAddress = "192.168.1.20";
        data.UdpPort = 5001;
        data.UdpTimeout = 2500;
        data.EuartController = 2;
    }
    zk::TData data;
    zktest::TestHost host;
    zk::ConnectionWindowLogic window{host, &data};
};

TEST_F(ConnectionWindowTest, RowsFollowTheInterfaceAtShowAndOnChange) {
    const std::pair<int, Rows> cases[] = {
        {zk::ikCom, {"Číslo portu COMx", true, false, "", false, false, false, "3"}},
        {zk::ikIsaCard, {"Bázová adresa ZK-9040", true, false, "", false, false, false, "2A0h"}},
        {zk::ikPciCard, {"", false, false, "", false, false, false, ""}},
        {zk::ikUsbConverter, {"", false, false, "", false, false, false, ""}},
        {zk::ikLanConverter,
         {"IP adresa", true, false, "UDP port", true, false, true, "192.168.1.20"}},
        {zk::ikModbusCom, {"Číslo portu COMx", true, false, "Parita", false, true, false, "3"}},
        {zk::ikPciEuartCard, {"Řadič EUART", false, true, "", false, false, false, ""}},
    };
    for (const auto& [kind, rows] : cases) {
        SCOPED_TRACE(kind);
        data.InterfaceType = static_cast<zk::InterfaceKind>(kind);
        // A new window tests the FormShow path; the shared window below tests the change path on
        // the same interface.
        zk::ConnectionWindowLogic fresh(host, &data);
        fresh.FormShow();
        EXPECT_EQ(fresh.State().ComboBox2Index, kind);
        ExpectRows(fresh.State(), rows);

        window.Input().ComboBox2Index = kind;
        window.ComboBox2Change();
        ExpectRows(window.State(), rows);
    }
}

TEST_F(ConnectionWindowTest, ShowFillsTheFormFromTheRecord) {
    data.InterfaceType = zk::ikLanConverter;
    data.ModuleAddress = 17;
    data.BaudRate = 19200;
    data.Parity = 2;
    data.ConnectionStatusText = "V pořádku";
    window.FormShow();
    const auto& s = window.State();
    EXPECT_EQ(s.Caption, " Připojení modulu");
    EXPECT_EQ(s.Edit1Text, "17");
    // 19200 baud sits at speed index 5, and the EUART controller 2 sets ComboBox4Index to 2.
    EXPECT_EQ(s.ComboBox1Index, 5);
    EXPECT_EQ(s.ComboBox3Index, 2);
    EXPECT_EQ(s.ComboBox4Index, 2);
    EXPECT_EQ(s.Edit3Text, "5001");
    EXPECT_EQ(s.Edit4Text, "2500");
    EXPECT_EQ(s.Panel1Text, "V pořádku");
    // FormShow paints the status text once.
    EXPECT_EQ(host.TextsOf(0), std::vector<std::string>{"V pořádku"});
}

TEST_F(ConnectionWindowTest, OutOfListValuesSelectNoItemOrTheDefaultSpeed) {
    // 14400 is not in the speed list, so index 4, the 9600 entry, is chosen; parity 3 and
    // controller 4 are not in their lists and select nothing.
    data.BaudRate = 14400;
    data.Parity = 3;
    data.EuartController = 4;
    data.InterfaceType =
        static_cast<zk::InterfaceKind>(255);  // left by a set-up without an interface
    window.FormShow();
    const auto& s = window.State();
    // FormShow rewrites the out-of-range 255 to 7, which matches no list item and hides every row.
    EXPECT_EQ(data.InterfaceType, 7);
    EXPECT_EQ(s.ComboBox2Index, -1);
    EXPECT_EQ(s.ComboBox1Index, 4);
    EXPECT_EQ(s.ComboBox3Index, -1);
    EXPECT_EQ(s.ComboBox4Index, -1);
    ExpectRows(s, {"", false, false, "", false, false, false, ""});
}

TEST_F(ConnectionWindowTest, ChangingTheInterfaceDropsTypedValuesButKeepsTheParity) {
    data.InterfaceType = zk::ikModbusCom;
    window.FormShow();
    window.Input().Edit2Text = "9";
    window.Input().Edit3Text = "777";
    window.Input().ComboBox3Index = 1;
    window.Input().ComboBox4Index = 0;
    window.Input().ComboBox2Index = zk::ikLanConverter;
    window.ComboBox2Change();
    window.Input().ComboBox2Index = zk::ikModbusCom;
    window.ComboBox2Change();
    // The typed port, UDP port and controller are refilled from the record (3, 5001, 2), while the
    // parity choice survives the switch.
    EXPECT_EQ(window.State().Edit2Text, "3");
    EXPECT_EQ(window.State().Edit3Text, "5001");
    EXPECT_EQ(window.State().ComboBox3Index, 1);
    EXPECT_EQ(window.State().ComboBox4Index, 2);
}

TEST(ConnectionWindowWithoutRecord, HandlersDoNothingButCancelStillCloses) {
    zktest::TestHost host;
    // Without a record FormShow, the interface change and the set-up leave the form and the
    // statuses untouched.
    zk::ConnectionWindowLogic window(host, nullptr);
    window.FormShow();
    window.Input().ComboBox2Index = zk::ikLanConverter;
    window.ComboBox2Change();
    window.Button1Click();
    EXPECT_TRUE(host.Statuses.empty());
    EXPECT_FALSE(window.State().Label3Visible);
    EXPECT_EQ(host.CloseCount, 0);
    window.Button2Click();
    // Cancel closes the window even without a record.
    EXPECT_EQ(host.CloseCount, 1);
}

}  // namespace
