// The module search window through the real driver libraries to the
// simulator: the estimate, rows as they are found, stopping within one
// exchange, the connection to a found module as the connection window makes
// it, and the CSV export.
#include <gtest/gtest.h>

#include "FileBytes.h"
#include "SimulatorFixture.h"
#include "TempFolder.h"
#include "TestHost.h"
#include "comm/ConnectionSetup.h"
#include "comm/DriverLayer.h"
#include "ui/ConnectionWindowLogic.h"
#include "ui/ModuleScanWindowLogic.h"

namespace {

using zksim::Model;

// Addresses 1 and 4 answer at 9600 Bd and address 2 answers at 19200 Bd, as the searches below
// show.
class ModuleScanWindow : public zktest::SimulatorFixture {
protected:
    void SetUp() override {
        zksim::SimulatorOptions options;
        options.Modules = {{1, Model::ZK4411, "1.03", 4, {}, {}, {}},
                           {2, Model::ZK4410, "2.01", 5, {}, {}, {}},
                           {4, Model::ZK4412, "1.03", 4, {}, {}, {}}};
        options.Cards = false;
        options.UdpHost6.clear();
        StartSimulator(options);
        // The record's UDP port points at the simulator, so searches through the LAN converter
        // reach it.
        data.UdpPort = UdpPort();
    }
    void TearDown() override {
        // Any connection left open in either record is closed before the simulator stops.
        for (zk::TData* d : {&data, &other}) {
            std::uint32_t handle = d->DriverHandle;
            if (zk::ConnectionUsable(*d)) zk::DriverClose(d->InterfaceType, handle);
        }
        SimulatorFixture::TearDown();
    }
    void Open() {
        // Each call builds a new window over the same record. This is how a test reopens it after
        // changing the interface.
        window = std::make_unique<zk::ModuleScanWindowLogic>(host, data);
        window->FormShow();
    }
    // Addresses first-last at the speed list's position (0: every speed).
    void Search(const char* first, const char* last, int speed) {
        window->Input().Edit1Text = first;
        window->Input().Edit2Text = last;
        window->Input().ComboBox1Index = speed;
        // RangeChange plays the change event of the fields, so the window takes in the edits
        // before the search starts.
        window->RangeChange();
        // The search has ended by the time Button1Click returns. The host's OnPendingEvents runs
        // once between exchanges.
        window->Button1Click();
    }

    zk::TData data;
    // A second record, filled by the connection window, so its result can be compared with the
    // search window's.
    zk::TData other;
    zktest::TestHost host;
    std::unique_ptr<zk::ModuleScanWindowLogic> window;
};

TEST_F(ModuleScanWindow, ShowsTheInterfaceAndHowLongTheSearchTakes) {
    Open();
    const zk::ModuleScanWindowState& s = window->State();
    EXPECT_EQ(s.InterfaceText, "Standardní COMx (Trelbus-2), COM1");
    EXPECT_TRUE(s.ComboBox1Enabled);
    EXPECT_EQ(s.ComboBox1Items[s.ComboBox1Index], "9600 Bd");
    // 256 addresses at 100 ms + 30 characters of 12 bits at 9600 Bd and 5 ms.
    EXPECT_EQ(s.DurationText, "Vyhledání potrvá nejvýše 37 s.");
    window->Input().ComboBox1Index = 0;
    window->RangeChange();
    // Every speed: 2.145 s an address.
    EXPECT_EQ(s.DurationText, "Vyhledání potrvá nejvýše 9 min 10 s.");
    EXPECT_EQ(s.GridTitles,
              (std::vector<std::string>{"Adresa", "Rychlost", "Model", "Verze", "Poznámka"}));

    data.InterfaceType = zk::ikLanConverter;
    Open();
    EXPECT_EQ(window->State().InterfaceText,
              "LAN konvertor ZK-9010, 127.0.0.1:" + std::to_string(UdpPort()));
    // The speed list is off for the LAN converter.
    EXPECT_FALSE(window->State().ComboBox1Enabled);
    EXPECT_EQ(window->State().DurationText, "Vyhledání potrvá nejvýše 40 s.");
}

TEST_F(ModuleScanWindow, RefusesABadRangeWithoutAnExchange) {
    Open();
    // An empty field, 256 and text that is not a number all give the same message.
    const std::pair<const char*, const char*> ranges[] = {{"", "5"}, {"0", "256"}, {"x", "1"}};
    for (const auto& [first, last] : ranges) {
        Search(first, last, 5);
        EXPECT_EQ(window->StatusText(), " Adresa modulu musí být v rozsahu 0-255.");
    }
    Search("9", "3", 5);
    EXPECT_EQ(window->StatusText(), " Počáteční adresa je větší než koncová.");
    // Every rejected range was refused before any exchange.
    EXPECT_EQ(Sim().ExchangeCount(), 0u);
    EXPECT_TRUE(window->State().Button1Enabled);
}

TEST_F(ModuleScanWindow, RowsAppearAsTheyAreFound) {
    Open();
    std::vector<std::size_t> rowCounts;
    bool stopEnabled = true;
    // These values are sampled during the search, once per exchange.
    host.OnPendingEvents = [&] {
        rowCounts.push_back(window->State().GridRows.size());
        // This stays true only if Stop was on and Start was off at every pass.
        stopEnabled =
            stopEnabled && window->State().Button2Enabled && !window->State().Button1Enabled;
    };
    Search("0", "5", 5);  // 9600 Bd
    EXPECT_EQ(window->StatusText(), " Nalezeno modulů: 2.");
    EXPECT_EQ(window->State().GridRows,
              (std::vector<std::vector<std::string>>{{"1", "9600 Bd", "ZK-4411", "1.03", ""},
                                                     {"4", "9600 Bd", "ZK-4412", "1.03", ""}}));
    // One event pass per exchange: six addresses, two of them with three parts.
    ASSERT_EQ(rowCounts.size(), 6u + 2 * 2);
    // Address 1 is in the table from the exchange after its third part.
    EXPECT_EQ(rowCounts[3], 0u);
    EXPECT_EQ(rowCounts[4], 1u);
    EXPECT_EQ(rowCounts.back(), 2u);
    EXPECT_TRUE(stopEnabled);
    EXPECT_EQ(window->State().ProgressPosition, window->State().ProgressMax);
    EXPECT_TRUE(window->State().Button1Enabled);
    EXPECT_FALSE(window->State().Button2Enabled);
    EXPECT_TRUE(window->State().Button4Enabled);
    // The first module found is chosen.
    EXPECT_EQ(window->State().GridRow, 0);
    EXPECT_TRUE(window->State().Button3Enabled);
    // The driver library is unloaded once the search ends.
    EXPECT_FALSE(zk::DriverLoaded());
}

TEST_F(ModuleScanWindow, ZastavitStopsWithinOneExchange) {
    Open();
    host.OnPendingEvents = [&] {
        // Stop is pressed during the third pass. No further exchange follows, so the count stays
        // at 3.
        if (host.EventPasses == 3) window->Button2Click();
    };
    // Nobody answers at 115200 Bd, so without Stop the search would run through all 251 addresses.
    Search("5", "255", 9);  // 115200 Bd: nobody there
    EXPECT_EQ(window->StatusText(), " Vyhledávání zastaveno. Nalezeno modulů: 0.");
    EXPECT_EQ(host.EventPasses, 3);
    EXPECT_TRUE(window->State().Button1Enabled);
}

TEST_F(ModuleScanWindow, ClosingDuringTheSearchStopsItAndCloses) {
    Open();
    host.OnPendingEvents = [&] {
        // Closing during the second pass ends the search there and asks the host to close once.
        if (host.EventPasses == 2) window->Button5Click();
    };
    Search("0", "255", 5);
    EXPECT_EQ(host.EventPasses, 2);
    EXPECT_EQ(host.CloseCount, 1);
}

// "Připojit" leaves the record as the connection window's set-up to the same
// module does, and shows the same texts.
TEST_F(ModuleScanWindow, PripojitConnectsAsTheConnectionWindowDoes) {
    for (const zk::InterfaceKind kind : {zk::ikCom, zk::ikLanConverter}) {
        SCOPED_TRACE(kind);
        data.InterfaceType = other.InterfaceType = kind;
        other.UdpPort = UdpPort();
        Open();
        // Over COM, position 6 is 19200 Bd. Over LAN the list is off and position 0 tries every
        // speed, so address 1 is found at 9600 Bd as well.
        Search("1", "2", kind == zk::ikCom ? 6 : 0);  // 19200 Bd
        ASSERT_EQ(window->Rows().size(), 1u + (kind == zk::ikLanConverter));
        window->Input().GridRow =
            static_cast<int>(window->Rows().size()) - 1;  // the ZK-4410 at address 2
        window->GridSelect();
        EXPECT_TRUE(window->State().Button3Enabled);
        host.Statuses.clear();
        // The search window connects to the chosen row.
        window->Button3Click();

        zktest::TestHost otherHost;
        zk::ConnectionWindowLogic connection(otherHost, &other);
        connection.FormShow();
        connection.Input().Edit1Text = "2";
        connection.Input().ComboBox1Index =
            kind == zk::ikCom ? 5 : zk::IndexFromBaud(data.BaudRate);
        connection.Button1Click();

        EXPECT_TRUE(zk::ConnectionUsable(data));
        EXPECT_EQ(data.ModuleName, other.ModuleName);
        EXPECT_EQ(data.ModuleName.substr(0, 7), "ZK-4410");
        EXPECT_EQ(data.ModuleAddress, other.ModuleAddress);
        EXPECT_EQ(data.BaudRate, other.BaudRate);
        EXPECT_EQ(data.Parity, other.Parity);
        EXPECT_EQ(data.ConnectionStatusText, other.ConnectionStatusText);
        std::vector<std::string> texts;
        // The connection window's texts are compared with a leading space added, as the search
        // window shows them. Its last two texts must match the search window's whole history.
        for (const auto& t : otherHost.TextsOf(0)) texts.push_back(" " + t);
        EXPECT_EQ(host.TextsOf(0), std::vector<std::string>(texts.end() - 2, texts.end()));

        std::uint32_t handle = other.DriverHandle;
        // Both records are closed so the next interface starts without a connection.
        zk::CloseConnection(other, handle);
        handle = data.DriverHandle;
        zk::CloseConnection(data, handle);
    }
}

TEST_F(ModuleScanWindow, ExportsTheTableAsCsv) {
    zktest::TempFolder folder;
    Open();
    Search("0", "2", 5);
    window->Input().ExportFile = folder.Path() + "/moduly.csv";
    window->Button4Click();
    EXPECT_EQ(window->StatusText(), " Tabulka uložena do " + folder.Path() + "/moduly.csv.");
    // Only address 1 answers in 0-2 at 9600 Bd. Fields are comma-separated, the note is empty, and
    // lines end in LF.
    EXPECT_EQ(zktest::ReadFileBytes(folder.Path() + "/moduly.csv"),
              "Adresa,Rychlost,Model,Verze,Poznámka\n1,9600 Bd,ZK-4411,1.03,\n");
    window->Input().ExportFile = folder.Path() + "/chybí/moduly.csv";
    window->Button4Click();
    // rfind from position 0 checks that the status begins with this text.
    EXPECT_EQ(window->StatusText().rfind(
                  " Soubor " + folder.Path() + "/chybí/moduly.csv nelze uložit: ", 0),
              0u);
}

}  // namespace
