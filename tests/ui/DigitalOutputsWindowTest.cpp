// The digital-output window's write against a fake module.
#include <gtest/gtest.h>

#include "LiveWindowFixture.h"
#include "protocol/CommandSet.h"
#include "ui/DigitalOutputsWindowLogic.h"

namespace {

using zk::FrameData;
using zktest::FakeModuleLink;

class DigitalOutputsWindow : public zktest::LiveWindowFixture<zk::DigitalOutputsWindowLogic> {
protected:
    void SetUp() override { window.FormShow(); }
    // Clears all 32 boxes, then ticks the listed outputs.
    void Check(std::initializer_list<unsigned> outputs) {
        window.Input().CheckBoxChecked = {};
        for (const unsigned n : outputs) window.Input().CheckBoxChecked[n] = true;
    }
};

// Each click sends one write of regDigitalIo with the boxes packed like the inputs' reply, so
// outputs 7, 8, 16 and 25 give D2 0x80, D3 0x01, D4 0x01 and D5 0x02. Every successful write shows
// " Data zapsána".
TEST_F(DigitalOutputsWindow, OneWriteSetsAllOutputs) {
    EXPECT_EQ(window.State().CheckBoxCaptions[0], "DOUT0");
    EXPECT_EQ(window.State().CheckBoxCaptions[31], "DOUT31");
    struct Case {
        std::vector<unsigned> Checked;
        FrameData Sent;
    };
    std::vector<unsigned> all(32);
    for (unsigned n = 0; n < 32; ++n) all[n] = n;
    const Case cases[] = {
        {{0, 31}, {0, 0x01, 0x00, 0x00, 0x80}},
        {{}, {0, 0, 0, 0, 0}},  // every output off
        {all, {0, 0xFF, 0xFF, 0xFF, 0xFF}},
        {{7, 8, 16, 25}, {0, 0x80, 0x01, 0x01, 0x02}},
    };
    for (const Case& c : cases) {
        window.Input().CheckBoxChecked = {};
        for (const unsigned n : c.Checked) window.Input().CheckBoxChecked[n] = true;
        window.Button1Click();
        EXPECT_EQ(link.Exchanges.back(),
                  (FakeModuleLink::Call{zk::cmdWrite, zk::regDigitalIo, c.Sent}));
    }
    EXPECT_EQ(link.Exchanges.size(), std::size(cases));
    EXPECT_EQ(host.TextsOf(0), std::vector<std::string>(std::size(cases), " Data zapsána"));
}

TEST_F(DigitalOutputsWindow, AFailedWriteShowsTheTextAndKeepsTheBoxes) {
    Check({3});
    // The first exchange fails with code 2; the boxes stay ticked and the next click sends the
    // identical write.
    link.FailAt[1] = 2;
    window.Button1Click();
    EXPECT_EQ(window.StatusText(), " chyba 2");
    EXPECT_TRUE(window.State().CheckBoxChecked[3]);
    window.Button1Click();  // the same write again
    EXPECT_EQ(link.Exchanges[0], link.Exchanges[1]);
    EXPECT_EQ(window.StatusText(), " Data zapsána");
}

TEST_F(DigitalOutputsWindow, WithoutAConnectionNothingIsSent) {
    // Not connected: the click sends nothing and shows the no-connection text.
    data.Connected = false;
    Check({0});
    window.Button1Click();
    EXPECT_TRUE(link.Exchanges.empty());
    EXPECT_EQ(window.StatusText(), zk::kNoConnectionText);
}

}  // namespace
