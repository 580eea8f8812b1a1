#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "AtomicFileReplace.h"
#include "FileBytes.h"
#include "TempFolder.h"

namespace {

namespace fs = std::filesystem;
using zkplatform::ReplaceFileAtomically;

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

    for (const std::string& path : {link, fifo, subfolder}) {
        std::string reason;
        EXPECT_FALSE(ReplaceFileAtomically(path, "new\n", reason)) << path;
        EXPECT_NE(reason.find(path), std::string::npos) << reason;
    }
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(zktest::ReadFileBytes(elsewhere), "precious\n");
    EXPECT_TRUE(fs::is_fifo(fifo));
    EXPECT_TRUE(fs::is_empty(subfolder));
    EXPECT_EQ(EntriesIn(folder.Path()), 4);
}

TEST(AtomicFileReplace, MissingFolderIsAReasonNotACrash) {
    zktest::TempFolder folder;
    const std::string path = folder.Path() + "/missing/file.ini";
    std::string reason;
    EXPECT_FALSE(ReplaceFileAtomically(path, "x", reason));
    EXPECT_NE(reason.find(path), std::string::npos) << reason;
}

}  // namespace
