// The three settings windows through the test host and a fake module:
// controls to image and back, the buttons, nested handlers, closing.
#include <gtest/gtest.h>

#include "FakeModuleLink.h"
#include "TestHost.h"
#include "ui/AddressBaudWindowLogic.h"
#include "ui/AnalogSettingsWindowLogic.h"
#include "ui/DigitalSettingsWindowLogic.h"

namespace {

// Expected whenever DriverHandle is 0, even while Connected is true.
constexpr const char* kNoConnection = " Připojení k modulu není inicializováno.";

class SettingsWindows : public ::testing::Test {
protected:
    // The record looks connected with a ZK-4411 name, and Open sends every exchange to the fake
    // link before FormShow.
    SettingsWindows() {
        data.Connected = true;
        data.DriverHandle = 3;
        data.ModuleName = "ZK-4411  v.1.03";
    }
    template <typename Window>
    std::unique_ptr<Window> Open() {
        auto window = std::make_unique<Window>(host, &data);
        window->UseLink(link);
        window->FormShow();
        return window;
    }
    zk::TData data;
    zktest::TestHost host;
    zktest::FakeModuleLink link;
};

// ---- address and speed ----

TEST(ParseByteInRangeTest, AddressTexts) {
    struct Case {
        const char* Text;
        std::optional<int> Value;
    };
    // Leading spaces are accepted but trailing or inner ones are not; "$" and "0x" mark
    // hexadecimal, "+" is allowed; empty, blank, lone "$", values past 255 and overflowing texts
    // give no value.
    const Case cases[] = {{"255", 255}, {"0", 0},    {"256", {}}, {"-1", {}},  {"12a", {}},
                          {"12 ", {}},  {"", {}},    {" 12", 12}, {"$1F", 31}, {"0x1F", 31},
                          {"+7", 7},    {"   ", {}}, {"1 2", {}}, {"$", {}},   {"99999999999", {}}};
    for (const Case& c : cases)
        EXPECT_EQ(zk::ParseByteInRange(c.Text, 0, 255), c.Value) << '"' << c.Text << '"';
}

TEST_F(SettingsWindows, AddressWindowShowsTheImage) {
    data.ConfigImage.Address = 42;
    data.ConfigImage.BaudCode = 8;
    auto window = Open<zk::AddressBaudWindowLogic>();
    EXPECT_EQ(window->State().Edit1Text, "42");
    EXPECT_EQ(window->State().ComboBox1Items,
              (std::vector<std::string>{"2400 Bd", "4800 Bd", "9600 Bd", "19200 Bd", "38400 Bd",
                                        "57600 Bd", "115200 Bd"}));
    // A baud code is the item index plus 2: code 8 is index 6, "115200 Bd"; FormShow also paints "
    // " in panel 0.
    EXPECT_EQ(window->State().ComboBox1Index, 6);
    EXPECT_EQ(host.TextsOf(0), (std::vector<std::string>{" "}));
    // 600 and 1200 Bd (and no speed at all) have no item.
    for (unsigned code : {0u, 1u, 9u}) {
        data.ConfigImage.BaudCode = static_cast<std::uint8_t>(code);
        EXPECT_EQ(Open<zk::AddressBaudWindowLogic>()->State().ComboBox1Index, -1) << code;
    }
}

TEST_F(SettingsWindows, AddressWindowOkStoresTheChosenSpeed) {
    // "Ok" turns "$1F" into address 31 and positions 6 and 0 into codes 8 and 2; it closes the
    // window each time without any exchange.
    for (auto [position, code] : {std::pair{6, 8}, std::pair{0, 2}}) {
        auto window = Open<zk::AddressBaudWindowLogic>();
        window->Input().Edit1Text = "$1F";
        window->Input().ComboBox1Index = position;
        window->Button3Click();
        EXPECT_EQ(data.ConfigImage.Address, 31);
        EXPECT_EQ(data.ConfigImage.BaudCode, code);
    }
    EXPECT_EQ(host.CloseCount, 2);
    EXPECT_TRUE(link.Exchanges.empty());
}

TEST_F(SettingsWindows, AddressWindowRefusesABadAddressOrNoSpeed) {
    struct Case {
        const char* Text;
        int Position;
        const char* Message;
    };
    const Case cases[] = {{"256", 2, " Adresa modulu musí být v rozsahu 0-255."},
                          {"12 ", 2, " Adresa modulu musí být v rozsahu 0-255."},
                          {"7", -1, " Komunikační rychlost musí být v rozsahu 600Bd-115200Bd."}};
    for (const Case& c : cases) {
        // Each case starts from the default record, so the final comparison shows that "Ok" stored
        // nothing for a refused input.
        data.ConfigImage = zk::DefaultConfigImage();
        auto window = Open<zk::AddressBaudWindowLogic>();
        window->Input().Edit1Text = c.Text;
        window->Input().ComboBox1Index = c.Position;
        window->Button1Click();  // "Zapsat" writes nothing
        EXPECT_EQ(window->StatusText(), c.Message);
        EXPECT_TRUE(link.Exchanges.empty()) << c.Text;
        window->Button3Click();  // "Ok" stores nothing but closes
        EXPECT_EQ(data.ConfigImage, zk::DefaultConfigImage()) << c.Text;
    }
    EXPECT_EQ(host.CloseCount, 3);
}

// A module read at 1200 Bd: without a choice the speed is not written as
// some other speed.
TEST_F(SettingsWindows, AModuleAt1200BdIsNotRewrittenWithAnotherSpeed) {
    // Cell 62 = 1 is 1200 Bd, which has no item, so the box shows -1; writing then touches neither
    // cell, though the working image takes address 10.
    link.Cells[63] = 9;
    link.Cells[62] = 1;
    auto window = Open<zk::AddressBaudWindowLogic>();
    window->Button2Click();
    EXPECT_EQ(window->State().Edit1Text, "9");
    EXPECT_EQ(window->State().ComboBox1Index, -1);
    window->Input().Edit1Text = "10";
    window->Button1Click();
    EXPECT_EQ(link.Cells[62], 1);
    EXPECT_EQ(link.Cells[63], 9);
    EXPECT_EQ(window->WorkingImage().Address, 10);  // taken, the speed refused
    EXPECT_EQ(window->WorkingImage().BaudCode, 1);
}

TEST_F(SettingsWindows, AddressWindowWritesWithProgressAndLeavesTheConnectionAlone) {
    auto window = Open<zk::AddressBaudWindowLogic>();
    window->Input().Edit1Text = "20";
    window->Input().ComboBox1Index = 3;
    window->Button1Click();
    // Panel 0 shows " " on show and again when the write starts, then 0, 50 and 100 % for the two
    // cells; position 3 writes code 5.
    EXPECT_EQ(host.TextsOf(0),
              (std::vector<std::string>{" ", " ", " Probíhá zápis konfigurace do modulu (0 %)",
                                        " Probíhá zápis konfigurace do modulu (50 %)",
                                        " Probíhá zápis konfigurace do modulu (100 %)",
                                        " Konfigurace zapsána."}));
    EXPECT_EQ(link.Cells[63], 20);
    EXPECT_EQ(link.Cells[62], 5);
    EXPECT_EQ(data.ModuleAddress, 1);
    EXPECT_EQ(data.BaudRate, 9600u);
    EXPECT_EQ(data.ConfigImage, zk::DefaultConfigImage());  // only "Ok" stores
}

TEST_F(SettingsWindows, NoConnectionNoExchange) {
    // A zero handle counts as no connection, so both transfer buttons stop with the message and
    // exchange nothing.
    data.DriverHandle = 0;
    auto window = Open<zk::AddressBaudWindowLogic>();
    window->Button1Click();
    EXPECT_EQ(window->StatusText(), kNoConnection);
    window->Button2Click();
    EXPECT_EQ(window->StatusText(), kNoConnection);
    EXPECT_TRUE(link.Exchanges.empty());
    // "Ok" needs no connection.
    window->Input().Edit1Text = "3";
    window->Button3Click();
    EXPECT_EQ(data.ConfigImage.Address, 3);
}

TEST_F(SettingsWindows, CancelAfterAReadKeepsTheRecord) {
    link.Cells[63] = 77;
    auto window = Open<zk::AddressBaudWindowLogic>();
    window->Button2Click();
    EXPECT_EQ(window->State().Edit1Text, "77");
    // "Storno" closes without copying the read value 77 into the record.
    window->Button4Click();
    EXPECT_EQ(host.CloseCount, 1);
    EXPECT_EQ(data.ConfigImage, zk::DefaultConfigImage());
}

TEST_F(SettingsWindows, WithoutARecordHandlersDoNothing) {
    // With a null record, buttons 1 to 3 neither show a status nor close, while Button4Click still
    // closes.
    zk::AddressBaudWindowLogic window(host, nullptr);
    window.UseLink(link);
    window.FormShow();
    window.Button1Click();
    window.Button2Click();
    window.Button3Click();
    EXPECT_TRUE(host.Statuses.empty());
    EXPECT_EQ(host.CloseCount, 0);
    window.Button4Click();
    EXPECT_EQ(host.CloseCount, 1);
}

// ---- analog ranges ----

TEST_F(SettingsWindows, RangeBoxesFollowTheModel) {
    struct Case {
        const char* Name;
        std::size_t LowItems;
        std::size_t HighItems;
    };
    // Boxes 0-5 form the lower group and 6-11 the upper one; item counts follow the name's prefix:
    // ZK-4410 12 and 12, ZK-4411 12 and 2, ZK-4412 2 and 2, an empty name 14 and 14.
    const Case cases[] = {
        {"ZK-4410 v.1.00", 12, 12}, {"ZK-4411 v.1.03", 12, 2}, {"ZK-4412", 2, 2}, {"", 14, 14}};
    for (const Case& c : cases) {
        data.ModuleName = c.Name;
        auto window = Open<zk::AnalogSettingsWindowLogic>();
        for (unsigned i = 0; i < 12; ++i)
            EXPECT_EQ(window->State().ComboBoxItems[i].size(), i < 6 ? c.LowItems : c.HighItems)
                << c.Name << i;
        EXPECT_EQ(window->State().LabelCaptions[11], "AIN11");
    }
}

TEST_F(SettingsWindows, CurrentModelWithDefaultsStoresCurrentRanges) {
    data.ModuleName = "ZK-4412  v.2.00";
    auto window = Open<zk::AnalogSettingsWindowLogic>();
    // ZK-4412 defaults show "+/- 25 mA ss" in box 0, which "Ok" stores as code 6 for all twelve
    // inputs.
    EXPECT_EQ(window->State().ComboBoxItems[0][window->State().ComboBoxIndex[0]], "+/- 25 mA ss");
    window->Button3Click();
    for (unsigned i = 0; i < 12; ++i) EXPECT_EQ(data.ConfigImage.InputRange[i], 6) << i;
}

TEST_F(SettingsWindows, VoltageInputReadingACurrentCodeWritesTheFirstVoltageRange) {
    for (std::uint16_t a = 0; a < 12; ++a)
        link.Cells[a] = static_cast<std::uint8_t>(a < 6 ? a + 7 : 13);
    link.Cells[2] = 13;
    auto window = Open<zk::AnalogSettingsWindowLogic>();
    window->Button2Click();
    EXPECT_EQ(window->State().ComboBoxIndex[2], 0);   // "+/- 10V ss"
    EXPECT_EQ(window->State().ComboBoxIndex[0], 6);   // code 7: "10V st"
    EXPECT_EQ(window->State().ComboBoxIndex[11], 1);  // "20 mA st"
    window->Button1Click();
    // Box 2 showed index 0, so the write puts back voltage code 0 instead of 13, while codes 7 and
    // 13 survive unchanged.
    EXPECT_EQ(link.Cells[2], 0);
    EXPECT_EQ(link.Cells[0], 7);
    EXPECT_EQ(link.Cells[11], 13);
    EXPECT_EQ(window->StatusText(), " Konfigurace zapsána.");
}

TEST_F(SettingsWindows, UnknownModelMovesCodesUnchanged) {
    data.ModuleName = "XY-1234";
    // Codes 20 to 31 match no item, so every box shows 0, yet the write restores each cell's
    // original code and "Ok" stores 25 for input 5.
    for (std::uint16_t a = 0; a < 12; ++a) link.Cells[a] = static_cast<std::uint8_t>(20 + a);
    auto window = Open<zk::AnalogSettingsWindowLogic>();
    window->Button2Click();
    for (unsigned i = 0; i < 12; ++i) EXPECT_EQ(window->State().ComboBoxIndex[i], 0);
    for (std::uint16_t a = 0; a < 12; ++a) link.Cells[a] = 0;
    window->Button1Click();
    for (std::uint16_t a = 0; a < 12; ++a) EXPECT_EQ(link.Cells[a], 20 + a);
    window->Button3Click();
    EXPECT_EQ(data.ConfigImage.InputRange[5], 25);
}

TEST_F(SettingsWindows, ReadFailureShowsTheMixedImage) {
    for (std::uint16_t a = 0; a < 12; ++a) link.Cells[a] = 8;  // "5V st"
    // The fake link fails with code 2, shown as " chyba 2"; boxes 0-3 then show index 7 for code
    // 8, while boxes 4 and 5 keep index 0.
    link.FailAt[5] = 2;
    auto window = Open<zk::AnalogSettingsWindowLogic>();
    window->Button2Click();
    EXPECT_EQ(window->StatusText(), " chyba 2");
    for (unsigned i = 0; i < 6; ++i)
        EXPECT_EQ(window->State().ComboBoxIndex[i], i < 4 ? 7 : 0) << i;
}

// ---- digital masks ----

TEST_F(SettingsWindows, DigitalBoxesShowTheDefaults) {
    auto window = Open<zk::DigitalSettingsWindowLogic>();
    const auto& s = window->State();
    // Boxes 0-63 (both negation groups) default to checked, and boxes 64-95 (DOUT initial states)
    // to unchecked; box 33 is captioned DOUT1.
    for (unsigned box = 0; box < 96; ++box) EXPECT_EQ(s.CheckBoxChecked[box], box < 64) << box;
    EXPECT_EQ(s.CheckBoxCaptions[0], "DIN0");
    EXPECT_EQ(s.CheckBoxCaptions[33], "DOUT1");
    EXPECT_EQ(s.CheckBoxCaptions[95], "DOUT31");
}

// Each box is one bit: box n of a group is bit n % 8 of byte n / 8.
TEST_F(SettingsWindows, EveryBoxIsOneBitOfItsCell) {
    struct Group {
        unsigned FirstBox;
        std::uint16_t FirstCell;
    };
    // Boxes 0-31 map to cells 33, 36, 39 and 42, boxes 32-63 to 34 to 43, and boxes 64-95 to 32 to
    // 41; for example box 9 is group 1, cell 36, value 2.
    const Group groups[] = {{0, 33}, {32, 34}, {64, 32}};
    for (const Group& g : groups) {
        for (unsigned channel = 0; channel < 32; ++channel) {
            auto window = Open<zk::DigitalSettingsWindowLogic>();
            window->Input().CheckBoxChecked.fill(false);
            window->Input().CheckBoxChecked[g.FirstBox + channel] = true;
            window->Button1Click();
            for (unsigned group = 0; group < 4; ++group) {
                const auto cell = static_cast<std::uint16_t>(g.FirstCell + 3 * group);
                const unsigned expected = group == channel / 8 ? 1u << (channel % 8) : 0u;
                ASSERT_EQ(link.Cells[cell], expected)
                    << "box " << g.FirstBox + channel << " cell " << cell;
            }
        }
    }
}

TEST_F(SettingsWindows, DigitalReadBackMismatchStopsAfterTheInitialStates) {
    // Cell 33 reads back as 0x5A instead of what was written, so the write stops after the 33 %
    // step and cell 36 is never written.
    link.ReadOverride[33] = 0x5A;
    auto window = Open<zk::DigitalSettingsWindowLogic>();
    window->Input().CheckBoxChecked[9] = false;  // DIN9 negation off
    window->Button1Click();
    EXPECT_EQ(window->StatusText(), " Chyba zápisu dat.");
    const auto& texts = host.TextsOf(0);
    EXPECT_EQ(texts[texts.size() - 2], " Probíhá zápis konfigurace do modulu (33 %)");
    EXPECT_EQ(link.Cells.count(36), 0u);
    // Only the initial-state cells 32 to 41 and cell 33 were written, as 0 and 0xFF.
    for (std::uint16_t cell = 32; cell <= 41; cell += 3) EXPECT_EQ(link.Cells[cell], 0);
    EXPECT_EQ(link.Cells[33], 0xFF);
}

// ---- nesting and closing ----

// "Přečíst" pressed during "Zapsat" runs at once, nested; the write goes on
// with its own values and the controls show what was read.
TEST_F(SettingsWindows, ReadPressedDuringAWriteRunsNested) {
    auto window = Open<zk::AddressBaudWindowLogic>();
    window->Input().Edit1Text = "40";
    int passes = 0;
    std::vector<std::string> nestedTexts;
    host.OnPendingEvents = [&] {
        // On the second pass over pending events the module's speed cell changes to 7 and
        // "Přečíst" runs inside the write.
        if (++passes != 2) return;
        link.Cells[62] = 7;  // what the module holds meanwhile
        window->Button2Click();
    };
    window->Button1Click();
    EXPECT_EQ(link.Cells[63], 40);
    // The outer write keeps its own speed code 4, which ends up in cell 62 over the 7.
    EXPECT_EQ(link.Cells[62], 4);
    const auto texts = host.TextsOf(0);
    EXPECT_NE(std::find(texts.begin(), texts.end(), " Konfigurace přečtena."), texts.end());
    EXPECT_EQ(texts.back(), " Konfigurace zapsána.");
    EXPECT_EQ(window->State().Edit1Text, "40");
}

TEST_F(SettingsWindows, CloseDuringATransferWaitsForItsEnd) {
    auto window = Open<zk::DigitalSettingsWindowLogic>();
    bool refused = false;
    host.OnPendingEvents = [&] {
        // Only the first close request is checked; it must be refused because the read is still
        // running.
        if (!refused) refused = !window->RequestClose();
    };
    std::size_t exchangesAtClose = 0;
    host.OnClose = [&] { exchangesAtClose = link.Exchanges.size(); };
    window->Button2Click();
    EXPECT_TRUE(refused);
    EXPECT_EQ(host.CloseCount, 1);
    // Closing waits until all 12 digital cells have been read, and the read's final status stands.
    EXPECT_EQ(exchangesAtClose, 12u);
    EXPECT_EQ(window->StatusText(), " Konfigurace přečtena.");
}

// "Ok" pressed during a read stores the image as it stands then; the window
// closes when the read has ended.
TEST_F(SettingsWindows, OkDuringAReadClosesAfterIt) {
    for (std::uint16_t a = 0; a < 12; ++a) link.Cells[a] = 1;
    auto window = Open<zk::AnalogSettingsWindowLogic>();
    bool pressed = false;
    host.OnPendingEvents = [&] {
        // "Ok" is pressed after the third exchange; closing waits until the read has done all 12.
        if (!pressed && link.Exchanges.size() == 3) {
            pressed = true;
            window->Button3Click();
        }
    };
    window->Button2Click();
    EXPECT_EQ(host.CloseCount, 1);
    EXPECT_EQ(link.Exchanges.size(), 12u);
}

}  // namespace
