/*
 * ChooseSettingsLocation takes the program folder, the configuration variable and the home folder
 * as SettingsPlaces, and returns separate read and write paths. A writable program folder serves
 * both. Otherwise the write path is <config>/zksetup/zksetup.ini, or <home>/.config/... when the
 * variable is empty or relative. The read path follows the write path only when a file already
 * exists there. With no home at all, both paths stay in the program folder.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "FileBytes.h"
#include "TempFolder.h"
#include "core/SettingsLocation.h"

namespace zk {
namespace {

namespace fs = std::filesystem;

TEST(SettingsLocationTest, ProgramFolderWhenWritableElseTheUsersConfigFolder) {
    zktest::TempFolder temp;
    const std::string program = temp.Path() + "/program";
    fs::create_directory(program);
    const std::string config = temp.Path() + "/config";
    const std::string withFile = temp.Path() + "/config-with-file";
    fs::create_directories(withFile + "/zksetup");
    zktest::WriteFileBytes(withFile + "/zksetup/zksetup.ini", "[x]\n");
    const std::string home = temp.Path() + "/home";
    // Even root cannot create a file in /proc: an installed copy's folder.
    const std::string installed = "/proc";

    struct Case {
        const char* What;
        SettingsPlaces Places;
        std::string Read;
        std::string Write;
    };
    const Case cases[] = {
        {"writable program folder",
         {program, config, home},
         program + "/zksetup.ini",
         program + "/zksetup.ini"},
        {"config folder without the file yet",
         {installed, config, home},
         "/proc/zksetup.ini",
         config + "/zksetup/zksetup.ini"},
        {"config folder with the file",
         {installed, withFile, home},
         withFile + "/zksetup/zksetup.ini",
         withFile + "/zksetup/zksetup.ini"},
        {"no config variable",
         {installed, "", home},
         "/proc/zksetup.ini",
         home + "/.config/zksetup/zksetup.ini"},
        {"relative config variable",
         {installed, "relative", home},
         "/proc/zksetup.ini",
         home + "/.config/zksetup/zksetup.ini"},
        {"no home at all", {installed, "", ""}, "/proc/zksetup.ini", "/proc/zksetup.ini"},
    };
    for (const Case& c : cases) {
        const SettingsLocation location = ChooseSettingsLocation(c.Places);
        EXPECT_EQ(location.ReadPath, c.Read) << c.What;
        EXPECT_EQ(location.WritePath, c.Write) << c.What;
    }
    // Finding out left nothing behind.
    EXPECT_TRUE(fs::is_empty(program));
    EXPECT_FALSE(fs::exists(config));
}

}  // namespace
}  // namespace zk
