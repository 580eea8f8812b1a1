/*
 * Tests the two atomic write calls. ReplaceFileAtomically returns success and fills in a reason
 * that names the path. WriteFileAtomically returns zero or an error number and takes an
 * ExistingName policy. Each test works in its own TempFolder and counts the folder's entries
 * afterwards, so any temporary file left behind by a write shows up as an extra entry. Modes and
 * owners are read with lstat, so a link at the target name is examined itself and not followed.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "FileBytes.h"
#include "TempFolder.h"
#include "platform/AtomicFileReplace.h"

namespace {

namespace fs = std::filesystem;
using zkplatform::ExistingName;
using zkplatform::ReplaceFileAtomically;
using zkplatform::WriteFileAtomically;

// Counts every entry, hidden ones included, so any leftover temporary file raises the number.
long EntriesIn(const std::string& folder) {
    return std::distance(fs::directory_iterator(folder), fs::directory_iterator());
}

struct stat StatOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
    return st;
}

TEST(AtomicFileReplace, NewFileIsCreatedWithDefaultModeAndNothingElseIsLeft) {
    zktest::TempFolder folder;
    const std::string path = folder.Path() + "/file.ini";
    std::string reason;
    ASSERT_TRUE(ReplaceFileAtomically(path, "a=1\n", reason)) << reason;
    EXPECT_EQ(zktest::ReadFileBytes(path), "a=1\n");
    // Masking with 07777 keeps the permission, setuid, setgid and sticky bits and drops the
    // file-type bits; a name that did not exist before gets 0644.
    EXPECT_EQ(StatOf(path).st_mode & 07777, 0644u);
    EXPECT_EQ(EntriesIn(folder.Path()), 1);
}

TEST(AtomicFileReplace, ReplacedFileKeepsModeAndOwner) {
    zktest::TempFolder folder;
    const std::string path = folder.Path() + "/file.ini";
    zktest::WriteFileBytes(path, "old contents, longer than the new ones\n");
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    // Only root can hand the file to another user; the new file must then
    // come back that user's, not root's.
    const bool asRoot = geteuid() == 0;
    if (asRoot) {
        ASSERT_EQ(chown(path.c_str(), 65534, 65534), 0);
    }
    std::string reason;
    ASSERT_TRUE(ReplaceFileAtomically(path, "new\n", reason)) << reason;
    EXPECT_EQ(zktest::ReadFileBytes(path), "new\n");
    const struct stat st = StatOf(path);
    // The mode set by chmod before the replace must survive, even though the content is written
    // anew.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    if (asRoot) {
        EXPECT_EQ(st.st_uid, 65534u);
        EXPECT_EQ(st.st_gid, 65534u);
    }
    EXPECT_EQ(EntriesIn(folder.Path()), 1);
}

// Whatever stands at the name and is no regular file stays as it is, and so
// does whatever a link there points to.
TEST(AtomicFileReplace, RefusesWhatIsNoRegularFile) {
    zktest::TempFolder folder;
    const std::string elsewhere = folder.Path() + "/elsewhere";
    zktest::WriteFileBytes(elsewhere, "precious\n");
    const std::string link = folder.Path() + "/link";
    fs::create_symlink(elsewhere, link);
    const std::string fifo = folder.Path() + "/fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string subfolder = folder.Path() + "/sub";
    fs::create_directory(subfolder);

    // Each refusal returns false with a reason that contains the path; the checks after the loop
    // show that the link, its target, the fifo and the empty subfolder are unchanged.
    for (const std::string& path : {link, fifo, subfolder}) {
        std::string reason;
        EXPECT_FALSE(ReplaceFileAtomically(path, "new\n", reason)) << path;
        EXPECT_NE(reason.find(path), std::string::npos) << reason;
    }
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(zktest::ReadFileBytes(elsewhere), "precious\n");
    EXPECT_TRUE(fs::is_fifo(fifo));
    EXPECT_TRUE(fs::is_empty(subfolder));
    // Four entries: the target file, the link, the fifo and the subfolder, so a refused call left
    // no temporary behind.
    EXPECT_EQ(EntriesIn(folder.Path()), 4);
}

TEST(AtomicFileReplace, MissingFolderIsAReasonNotACrash) {
    zktest::TempFolder folder;
    const std::string path = folder.Path() + "/missing/file.ini";
    std::string reason;
    EXPECT_FALSE(ReplaceFileAtomically(path, "x", reason));
    EXPECT_NE(reason.find(path), std::string::npos) << reason;
}

// Keep: whatever has the name stays, a dangling link included; a free name
// gets the new file.
TEST(AtomicFileReplace, KeepLeavesEveryExistingNameAlone) {
    zktest::TempFolder folder;
    const std::string file = folder.Path() + "/file";
    zktest::WriteFileBytes(file, "precious\n");
    const std::string dangling = folder.Path() + "/dangling";
    fs::create_symlink(folder.Path() + "/nowhere", dangling);
    const std::string subfolder = folder.Path() + "/sub";
    fs::create_directory(subfolder);

    // Keep reports EEXIST for any occupied name, even a link whose target does not exist, and
    // creates nothing at that target through the link.
    for (const std::string& path : {file, dangling, subfolder})
        EXPECT_EQ(WriteFileAtomically(path, "new\n", ExistingName::Keep), EEXIST) << path;
    EXPECT_EQ(zktest::ReadFileBytes(file), "precious\n");
    EXPECT_TRUE(fs::is_symlink(dangling));
    EXPECT_FALSE(fs::exists(folder.Path() + "/nowhere"));
    EXPECT_EQ(EntriesIn(folder.Path()), 3);

    const std::string fresh = folder.Path() + "/fresh";
    // On a free name, Keep writes the file and returns zero, with the same 0644 mode as a fresh
    // replace.
    EXPECT_EQ(WriteFileAtomically(fresh, "new\n", ExistingName::Keep), 0);
    EXPECT_EQ(zktest::ReadFileBytes(fresh), "new\n");
    EXPECT_EQ(StatOf(fresh).st_mode & 07777, 0644u);
    EXPECT_EQ(EntriesIn(folder.Path()), 4);
}

// The error reported is the failing step's own.
TEST(AtomicFileReplace, ReportsTheErrorOfTheStepThatFailed) {
    zktest::TempFolder folder;
    // A missing parent folder fails with the system's own ENOENT, while a link to a folder under
    // Replace yields the library's kNotRegularFile code instead of an errno value.
    EXPECT_EQ(WriteFileAtomically(folder.Path() + "/missing/file", "x", ExistingName::Keep),
              ENOENT);
    const std::string link = folder.Path() + "/link";
    fs::create_symlink(folder.Path(), link);
    EXPECT_EQ(WriteFileAtomically(link, "x", ExistingName::Replace), zkplatform::kNotRegularFile);
}

}  // namespace
