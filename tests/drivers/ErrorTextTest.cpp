/*
 * Checks each library's Error entry. Error writes a code's text into an array of
 * ZK_CODE_TEXT_SLOTS 32-bit slots, one Windows-1250 byte per slot, ended by a 0 slot. ErrorText
 * fills the array with kUntouched, calls Error, takes Length up to the first 0 slot, and converts
 * the low bytes with Win1250ToUtf8, so that texts compare as UTF-8 literals. Every test runs once
 * for each name in kDriverNames.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include "DriverTestSupport.h"
#include "LibraryCodes.h"
#include "protocol/Win1250.h"
#include "zkdriver.h"

namespace {

// Marks slots that Error did not write. Any value other than 0 would serve, since only the 0 slot
// ends a text.
constexpr std::uint32_t kUntouched = 0xDEADBEEF;

using CodeBuffer = std::array<std::uint32_t, ZK_CODE_TEXT_SLOTS>;

struct TextResult {
    std::uint32_t Result = 0;
    std::string Utf8;
    std::size_t Length = 0;  // slots before the 0 slot; 1024 when there is none
    CodeBuffer Slots{};
};

TextResult ErrorText(const zktest::LoadedDriver& driver, std::uint32_t code) {
    TextResult out;
    out.Slots.fill(kUntouched);
    out.Result = driver.Entry<ZkErrorFn>("Error")(code, out.Slots.data());
    const auto end = std::find(out.Slots.begin(), out.Slots.end(), 0u);
    out.Length = static_cast<std::size_t>(end - out.Slots.begin());
    std::string win1250;
    // Only the low byte is kept here; the below-hundred test separately checks that each slot is
    // under 256.
    for (std::size_t i = 0; i < out.Length; ++i) win1250 += static_cast<char>(out.Slots[i] & 0xFF);
    out.Utf8 = zk::Win1250ToUtf8(win1250);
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
        EXPECT_EQ(got.Result, 0u) << code;
        EXPECT_EQ(got.Utf8, text) << code;
        // The slot right after the terminating 0 must still hold kUntouched.
        EXPECT_EQ(got.Slots[got.Length + 1], kUntouched) << "wrote past the terminating slot";
    }
}

TEST_P(ErrorTexts, EveryCodeBelowHundredHasAFittingWin1250Text) {
    ASSERT_TRUE(driver.Loaded());
    // For each code from 0 to 99: result 0, a text of 1 to 99 slots, and every slot a single byte.
    for (std::uint32_t code = 0; code < 100; ++code) {
        const TextResult got = ErrorText(driver, code);
        EXPECT_EQ(got.Result, 0u) << code;
        EXPECT_GT(got.Length, 0u) << code;
        EXPECT_LT(got.Length, 100u) << code;
        // A character without a Windows-1250 code would have become '?'.
        EXPECT_EQ(got.Utf8.find('?'), std::string::npos) << code << ": " << got.Utf8;
        EXPECT_TRUE(std::all_of(got.Slots.begin(),
                                got.Slots.begin() + static_cast<long>(got.Length),
                                [](std::uint32_t slot) { return slot < 256; }));
    }
}

TEST_P(ErrorTexts, UnknownCodesGetAGenericTextNamingTheNumber) {
    ASSERT_TRUE(driver.Loaded());
    // 57 is expected to get the generic text, with the number written in decimal and a result of
    // 0.
    const TextResult below = ErrorText(driver, 57);
    EXPECT_EQ(below.Result, 0u);
    EXPECT_NE(below.Utf8.find("57"), std::string::npos) << below.Utf8;

    // Codes from 100 on belong to the tool: still a text, but not a success.
    const TextResult above = ErrorText(driver, 4000000000u);
    EXPECT_NE(above.Result, 0u);
    EXPECT_NE(above.Utf8.find("4000000000"), std::string::npos) << above.Utf8;
    EXPECT_LT(above.Length, 100u);

    // A null buffer is refused with a nonzero result.
    EXPECT_NE(driver.Entry<ZkErrorFn>("Error")(1, nullptr), 0u);
}

INSTANTIATE_TEST_SUITE_P(AllLibraries, ErrorTexts, testing::ValuesIn(zktest::kDriverNames),
                         [](const auto& p) { return p.param; });

}  // namespace
