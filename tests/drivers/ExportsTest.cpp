/*
 * Checks that each library in kDriverNames resolves all seven entries of kEntries as
 * "<name>_<entry>". It also checks that the library's ELF dynamic table defines exactly those
 * names, so any extra export fails the set comparison.
 */
#include <gtest/gtest.h>

#include "DriverTestSupport.h"

namespace {

const std::vector<std::string> kEntries = {"Version", "Init", "SetConfig", "GetConfig",
                                           "Send",    "Done", "Error"};

class DriverExports : public testing::TestWithParam<std::string> {};

TEST_P(DriverExports, ExportsExactlyItsSevenEntries) {
    const std::string& name = GetParam();
    zktest::LoadedDriver driver(name);
    // dlerror gives the loader's reason when dlopen failed.
    ASSERT_TRUE(driver.Loaded()) << dlerror();

    std::set<std::string> expected;
    for (const std::string& entry : kEntries) {
        EXPECT_NE(driver.Symbol(entry), nullptr) << name << "_" << entry;
        expected.insert(name + "_" + entry);
    }
    EXPECT_EQ(zktest::ExportedSymbols(zktest::DriverPath(name)), expected);
}

INSTANTIATE_TEST_SUITE_P(AllLibraries, DriverExports, testing::ValuesIn(zktest::kDriverNames),
                         [](const auto& p) { return p.param; });

}  // namespace
