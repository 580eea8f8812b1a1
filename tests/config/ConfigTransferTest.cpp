// The cell-by-cell transfers: exchanges, status texts in order, what
// survives a failure.
#include <gtest/gtest.h>

#include "FakeModuleLink.h"
#include "config/ConfigTransfer.h"
#include "core/TData.h"

namespace {

using zk::cmdReadConfig;
using zk::cmdWriteConfig;

// Keeps every status text and a combined trace of texts, event passes and sleeps, so the tests can
// check how they interleave.
class RecordingTransferHost : public zk::TransferHost {
public:
    std::vector<std::string> Texts;
    std::vector<std::string> Trace;  // "status", "events", "sleep 1" in order
    void ShowTransferStatus(const std::string& text) override {
        Texts.push_back(text);
        Trace.push_back("status");
    }
    void ProcessPendingEvents() override { Trace.push_back("events"); }
    void Sleep(unsigned ms) override { Trace.push_back("sleep " + std::to_string(ms)); }
};

class ConfigTransferTest : public ::testing::Test {
protected:
    // Both a true Connected flag and a nonzero handle are needed before a transfer will exchange
    // anything.
    ConfigTransferTest() {
        data.Connected = true;
        data.DriverHandle = 7;
    }
    zk::TData data;
    zktest::FakeModuleLink link;
    RecordingTransferHost host;
    zk::ModuleConfigImage image;
};

// Builds the progress text expected for each percentage, in the order given.
std::vector<std::string> Progress(const char* verb, std::vector<int> percents) {
    std::vector<std::string> texts;
    for (int p : percents)
        texts.push_back(std::string(" Probíhá ") + verb + " (" + std::to_string(p) + " %)");
    return texts;
}

// Each cell is preloaded with its address + 1, so each InputRange slot shows which cell it came
// from. The 13 progress texts run from 0 through TransferPercentage(i, 12) to 100, followed by the
// done text.
TEST_F(ConfigTransferTest, TwelveCellReadShowsEveryPercentage) {
    for (std::uint16_t a = 0; a < 12; ++a) link.Cells[a] = static_cast<std::uint8_t>(a + 1);
    EXPECT_TRUE(zk::ReadConfiguration(&data, link, zk::AnalogRangeTransferList(), image, host));
    auto expected =
        Progress("čtení konfigurace z modulu", {0, 8, 16, 25, 33, 41, 50, 58, 66, 75, 83, 91, 100});
    expected.push_back(" Konfigurace přečtena.");
    EXPECT_EQ(host.Texts, expected);
    for (unsigned i = 0; i < 12; ++i) EXPECT_EQ(image.InputRange[i], i + 1);
    // One exchange per cell, page 0, the address in D2 and D3.
    ASSERT_EQ(link.Exchanges.size(), 12u);
    EXPECT_EQ(link.Exchanges[5].Command, cmdReadConfig);
    EXPECT_EQ(link.Exchanges[5].Parameter, 0);
    EXPECT_EQ(link.Exchanges[5].Request, (zk::FrameData{0, 5, 5, 0, 0}));
    // Each cell: its progress text, then a pass over events and 1 ms.
    EXPECT_EQ(std::vector<std::string>(host.Trace.begin() + 1, host.Trace.begin() + 4),
              (std::vector<std::string>{"status", "events", "sleep 1"}));
}

// Address 17 goes to cell 63 before BaudCode 6 goes to cell 62, and each write is followed by a
// read-back. The write request carries the value in both of its last two bytes.
TEST_F(ConfigTransferTest, TwoCellWriteReadsEachCellBack) {
    image.Address = 17;
    image.BaudCode = 6;
    EXPECT_TRUE(zk::WriteConfiguration(&data, link, zk::AddressBaudTransferList(), image, host));
    auto expected = Progress("zápis konfigurace do modulu", {0, 50, 100});
    expected.push_back(" Konfigurace zapsána.");
    EXPECT_EQ(host.Texts, expected);
    EXPECT_EQ(
        link.CellTrace(),
        (std::vector<std::pair<std::uint8_t, std::uint16_t>>{
            {cmdWriteConfig, 63}, {cmdReadConfig, 63}, {cmdWriteConfig, 62}, {cmdReadConfig, 62}}));
    EXPECT_EQ(link.Exchanges[0].Request, (zk::FrameData{0, 63, 63, 17, 17}));
    EXPECT_EQ(link.Cells[63], 17);
    EXPECT_EQ(link.Cells[62], 6);
    // Four status entries match the four texts. One event pass with its 1 ms sleep has no text of
    // its own.
    EXPECT_EQ(host.Trace, (std::vector<std::string>{"status", "events", "sleep 1", "status",
                                                    "events", "sleep 1", "events", "sleep 1",
                                                    "status", "events", "sleep 1", "status"}));
}

TEST_F(ConfigTransferTest, DigitalListOrder) {
    std::vector<std::uint16_t> addresses;
    for (const auto& item : zk::DigitalMaskTransferList()) addresses.push_back(item.Address);
    // Given the map tested below, the list walks 32, 35, 38, 41 (DoutInitialState) first, then the
    // DinNegation cells, then the DoutNegation cells.
    EXPECT_EQ(addresses,
              (std::vector<std::uint16_t>{32, 35, 38, 41, 33, 36, 39, 42, 34, 37, 40, 43}));
}

// Cells 0-11 are InputRange, 62 is BaudCode and 63 is Address. 32, 36 and 43 match 32 + 3 * index
// + group, with DoutInitialState, DinNegation and DoutNegation as groups 0-2. Addresses outside
// the map, including 256, give nullptr.
TEST_F(ConfigTransferTest, ImageElementsFollowTheMap) {
    zk::ModuleConfigImage img;
    EXPECT_EQ(zk::ImageElement(img, 63), &img.Address);
    EXPECT_EQ(zk::ImageElement(img, 62), &img.BaudCode);
    EXPECT_EQ(zk::ImageElement(img, 11), &img.InputRange[11]);
    EXPECT_EQ(zk::ImageElement(img, 32), &img.DoutInitialState[0]);
    EXPECT_EQ(zk::ImageElement(img, 36), &img.DinNegation[1]);
    EXPECT_EQ(zk::ImageElement(img, 43), &img.DoutNegation[3]);
    for (unsigned unused : {12u, 31u, 44u, 61u, 64u, 256u})
        EXPECT_EQ(zk::ImageElement(img, static_cast<std::uint16_t>(unused)), nullptr) << unused;
}

TEST_F(ConfigTransferTest, ReadFailureAtTheFifthCellKeepsTheFirstFour) {
    for (std::uint16_t a = 0; a < 12; ++a) link.Cells[a] = 9;
    image.InputRange.fill(3);
    // The fifth exchange fails with status 3, so cells 0-3 are already copied into the image and
    // the rest keep 3. The last progress text is 4/12, which is 33 %, and the error text follows
    // it.
    link.FailAt[5] = 3;
    EXPECT_FALSE(zk::ReadConfiguration(&data, link, zk::AnalogRangeTransferList(), image, host));
    EXPECT_EQ(host.Texts.back(), " chyba 3");
    EXPECT_EQ(host.Texts[host.Texts.size() - 2], " Probíhá čtení konfigurace z modulu (33 %)");
    for (unsigned i = 0; i < 12; ++i) EXPECT_EQ(image.InputRange[i], i < 4 ? 9 : 3) << i;
    EXPECT_EQ(link.Exchanges.size(), 5u);
}

// A failure at each kind of step of a write: the cell's write, its
// read-back, a read-back that differs. Cells before it stay written.
TEST_F(ConfigTransferTest, WriteStopsAtEachKindOfFailure) {
    // Each cell costs a write and a read-back, so exchange 5 is the third cell's write and 6 is
    // its read-back. The progress before it is 2/12, which is 16 %. The mismatch case returns 0x55
    // where 8 was written. In every case cells 0 and 1 hold 8 and cell 3 is never written.
    struct Case {
        const char* Name;
        std::size_t FailingExchange;  // 0: none
        bool MismatchOnThirdCell;
        std::string LastText;
        std::string ProgressBefore;
        std::size_t Exchanges;
    };
    const Case cases[] = {
        {"write", 5, false, " chyba 4", " Probíhá zápis konfigurace do modulu (16 %)", 5},
        {"read-back", 6, false, " chyba 4", " Probíhá zápis konfigurace do modulu (16 %)", 6},
        {"mismatch", 0, true, " Chyba zápisu dat.", " Probíhá zápis konfigurace do modulu (16 %)",
         6},
    };
    for (const Case& c : cases) {
        zktest::FakeModuleLink fresh;
        RecordingTransferHost freshHost;
        if (c.FailingExchange) fresh.FailAt[c.FailingExchange] = 4;
        if (c.MismatchOnThirdCell) fresh.ReadOverride[2] = 0x55;
        zk::ModuleConfigImage img;
        img.InputRange.fill(8);
        EXPECT_FALSE(
            zk::WriteConfiguration(&data, fresh, zk::AnalogRangeTransferList(), img, freshHost))
            << c.Name;
        EXPECT_EQ(freshHost.Texts.back(), c.LastText) << c.Name;
        EXPECT_EQ(freshHost.Texts[freshHost.Texts.size() - 2], c.ProgressBefore) << c.Name;
        EXPECT_EQ(fresh.Exchanges.size(), c.Exchanges) << c.Name;
        EXPECT_EQ(fresh.Cells[0], 8);
        EXPECT_EQ(fresh.Cells[1], 8);
        EXPECT_EQ(fresh.Cells.count(3), 0u) << c.Name;
    }
}

TEST_F(ConfigTransferTest, NothingWithoutAUsableConnection) {
    // Each case fails both transfers: a cleared Connected flag, a zero handle and a null record.
    // None of them sends an exchange or shows a text.
    for (auto [connected, handle] : {std::pair{false, 7u}, std::pair{true, 0u}}) {
        data.Connected = connected;
        data.DriverHandle = handle;
        EXPECT_FALSE(
            zk::ReadConfiguration(&data, link, zk::AnalogRangeTransferList(), image, host));
        EXPECT_FALSE(
            zk::WriteConfiguration(&data, link, zk::AnalogRangeTransferList(), image, host));
    }
    EXPECT_FALSE(zk::ReadConfiguration(nullptr, link, zk::AnalogRangeTransferList(), image, host));
    EXPECT_TRUE(link.Exchanges.empty());
    EXPECT_TRUE(host.Texts.empty());
}

// The write goes on with the values it started with, whatever a handler
// nested in its pauses does to the window's image.
TEST_F(ConfigTransferTest, WriteUsesItsOwnCopy) {
    image.Address = 5;
    image.BaudCode = 4;
    struct Host : RecordingTransferHost {
        zk::ModuleConfigImage* Image = nullptr;
        // Address is written first, so the handler changes BaudCode before cell 62 is written.
        // Cell 62 still gets 4, which shows the write uses a copy taken at its start.
        void ProcessPendingEvents() override { Image->BaudCode = 8; }
    } nesting;
    nesting.Image = &image;
    EXPECT_TRUE(zk::WriteConfiguration(&data, link, zk::AddressBaudTransferList(), image, nesting));
    EXPECT_EQ(link.Cells[62], 4);
}

// The percentage is truncated: 1/12 gives 8 and 11/12 gives 91.
TEST(TransferPercentageTest, IntegerPercentages) {
    EXPECT_EQ(zk::TransferPercentage(1, 2), 50u);
    EXPECT_EQ(zk::TransferPercentage(1, 12), 8u);
    EXPECT_EQ(zk::TransferPercentage(11, 12), 91u);
    EXPECT_EQ(zk::TransferPercentage(12, 12), 100u);
}

}  // namespace
