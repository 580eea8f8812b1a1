// Which files the driver layer loads: only whole shared objects of this
// machine, by absolute path from its one folder.
#include <elf.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "FileBytes.h"
#include "RecordingDriver.h"
#include "TempFolder.h"
#include "comm/DriverLayer.h"

namespace zk {
namespace {

class DriverLoadTest : public ::testing::Test {
protected:
    void TearDown() override {
        for (const InterfaceKind kind : kInterfaceKinds) DriverClose(kind, handle);
        SetDriverSearchFolder({});
    }

    DriverParamBlock block{};
    std::uint32_t handle = 0;
};

// A library of the same name that the process can reach by a plain name (here
// one already loaded; elsewhere one in the working folder reached through an
// empty element of LD_LIBRARY_PATH) is not taken when the tool's folder lacks
// the file.
TEST_F(DriverLoadTest, AMissingLibraryIsNeverLookedUpByItsPlainName) {
    zktest::RecordingDriver planted("ZK9010.DLL");
    SetDriverSearchFolder(zktest::kEmptyFolder);
    EXPECT_EQ(DriverOpen(ikLanConverter, handle, block, "127.0.0.1"), 104u);
    EXPECT_FALSE(DriverLoaded());
    EXPECT_EQ(planted.CallsOf("Init").size(), 0u);
    EXPECT_EQ(DriverErrorString(ikLanConverter, 104), "chyba inicializace knihovny ZK9010.DLL");

    SetDriverSearchFolder("testlibs/recording");  // relative: loads nothing
    EXPECT_EQ(DriverOpen(ikLanConverter, handle, block, "127.0.0.1"), 104u);
    EXPECT_EQ(planted.CallsOf("Init").size(), 0u);
}

std::string Patched(std::string bytes, std::size_t offset, const void* value, std::size_t size) {
    std::memcpy(bytes.data() + offset, value, size);
    return bytes;
}

// Copies of a real library, damaged; each is refused as unloadable and the
// process lives on.
TEST_F(DriverLoadTest, ADamagedLibraryIsRefusedBeforeItIsMapped) {
    const std::string whole = zktest::ReadFileBytes(zktest::kRecordingFolder + "/ZK9030.DLL");
    ASSERT_GT(whole.size(), 4096u);
    const std::uint16_t exec = ET_EXEC;
    const std::uint16_t otherMachine = EM_MIPS;
    const unsigned char otherClass = sizeof(void*) == 8 ? ELFCLASS32 : ELFCLASS64;
    struct Case {
        const char* What;
        std::string Bytes;
    };
    const Case cases[] = {
        {"the first half", whole.substr(0, whole.size() / 2)},
        {"all but the last byte", whole.substr(0, whole.size() - 1)},
        {"only the ELF header", whole.substr(0, 64)},
        {"empty", ""},
        {"an executable", Patched(whole, offsetof(Elf64_Ehdr, e_type), &exec, sizeof exec)},
        {"another machine",
         Patched(whole, offsetof(Elf64_Ehdr, e_machine), &otherMachine, sizeof otherMachine)},
        {"another class", Patched(whole, EI_CLASS, &otherClass, 1)},
    };
    zktest::TempFolder folder;
    SetDriverSearchFolder(folder.Path());
    const std::string path = folder.Path() + "/ZK9030.DLL";
    for (const Case& c : cases) {
        zktest::WriteFileBytes(path, c.Bytes);
        EXPECT_EQ(DriverOpen(ikPciCard, handle, block), 102u) << c.What;
        EXPECT_FALSE(DriverLoaded()) << c.What;
    }
    // The same file whole is loaded.
    zktest::WriteFileBytes(path, whole);
    DriverOpen(ikPciCard, handle, block);
    EXPECT_TRUE(DriverLoaded());
}

}  // namespace
}  // namespace zk
