#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include "DriverTestSupport.h"
#include "LibraryCodes.h"
#include "protocol/Win1250.h"
#include "zkdriver.h"

namespace {

constexpr std::uint32_t kUntouched = 0xDEADBEEF;

using CodeBuffer = std::array<std::uint32_t, ZK_CODE_TEXT_SLOTS>;

struct TextResult {
    std::uint32_t result = 0;
    std::string utf8;
    std::size_t length = 0;  // slots before the 0 slot; 1024 when there is none
    CodeBuffer slots{};
};

TextResult ErrorText(const zktest::LoadedDriver& driver, std::uint32_t code) {
    TextResult out;
    out.slots.fill(kUntouched);
    out.result = driver.Entry<ZkErrorFn>("Error")(code, out.slots.data());
    const auto end = std::find(out.slots.begin(), out.slots.end(), 0u);
    out.length = static_cast<std::size_t>(end - out.slots.begin());
    std::string win1250;
    for (std::size_t i = 0; i < out.length; ++i) win1250 += static_cast<char>(out.slots[i] & 0xFF);
    out.utf8 = zk::Win1250ToUtf8(win1250);
    return out;
}

class ErrorTexts : public testing::TestWithParam<std::string> {
protected:
    zktest::LoadedDriver driver{GetParam()};
};

TEST_P(ErrorTexts, KnownCodesGiveTheirCzechTextFromSlotZero) {
    ASSERT_TRUE(driver.Loaded());
    const std::vector<std::pair<std::uint32_t, std::string>> cases = {
        {zkdrv::kOk, "V pořádku"},
        {zkdrv::kReplyTimeout, "Vypršel časový limit odpovědi"},
        {zkdrv::kCardNotFound, "Karta nenalezena"},
        {zkdrv::kChecksumError, "Chybný kontrolní součet odpovědi"},
    };
    for (const auto& [code, text] : cases) {
        const TextResult got = ErrorText(driver, code);
        EXPECT_EQ(got.result, 0u) << code;
        EXPECT_EQ(got.utf8, text) << code;
        EXPECT_EQ(got.slots[got.length + 1], kUntouched) << "wrote past the terminating slot";
    }
}

TEST_P(ErrorTexts, EveryCodeBelowHundredHasAFittingWin1250Text) {
    ASSERT_TRUE(driver.Loaded());
    for (std::uint32_t code = 0; code < 100; ++code) {
        const TextResult got = ErrorText(driver, code);
        EXPECT_EQ(got.result, 0u) << code;
        EXPECT_GT(got.length, 0u) << code;
        EXPECT_LT(got.length, 100u) << code;
        // A character without a Windows-1250 code would have become '?'.
        EXPECT_EQ(got.utf8.find('?'), std::string::npos) << code << ": " << got.utf8;
        EXPECT_TRUE(std::all_of(got.slots.begin(),
                                got.slots.begin() + static_cast<long>(got.length),
                                [](std::uint32_t slot) { return slot < 256; }));
    }
}

TEST_P(ErrorTexts, UnknownCodesGetAGenericTextNamingTheNumber) {
    ASSERT_TRUE(driver.Loaded());
    const TextResult below = ErrorText(driver, 57);
    EXPECT_EQ(below.result, 0u);
    EXPECT_NE(below.utf8.find("57"), std::string::npos) << below.utf8;

    // Codes from 100 on belong to the tool: still a text, but not a success.
    const TextResult above = ErrorText(driver, 4000000000u);
    EXPECT_NE(above.result, 0u);
    EXPECT_NE(above.utf8.find("4000000000"), std::string::npos) << above.utf8;
    EXPECT_LT(above.length, 100u);

    EXPECT_NE(driver.Entry<ZkErrorFn>("Error")(1, nullptr), 0u);
}

INSTANTIATE_TEST_SUITE_P(AllLibraries, ErrorTexts, testing::ValuesIn(zktest::kDriverNames),
                         [](const auto& p) { return p.param; });

}  // namespace
