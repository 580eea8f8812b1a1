/*
 * Writes a whole file so that the path holds either the old content or the new. The bytes go to a
 * temporary file in the same folder, which takes the old file's mode and, where allowed, its owner
 * and group. It is synced, then renamed onto the path, or with ExistingName::Keep moved there only
 * if nothing is present. On failure the temporary file is removed. WriteFileAtomically returns 0
 * or an errno value, and ReplaceFileAtomically turns that into a message.
 */
#include "platform/AtomicFileReplace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace zkplatform {
namespace {

constexpr mode_t kNewFileMode = 0644;

bool WriteAll(int fd, std::string_view bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        // A write cut by a signal is retried; a zero-byte write counts as EIO so the loop cannot
        // spin.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = EIO;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// "dir/" for "dir/name", "" for "name".
std::string FolderPrefix(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string BaseName(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Fills reason as "path: what" and returns false, so callers can return it directly.
bool Fail(std::string& reason, const std::string& path, const char* what) {
    reason = path + ": " + what;
    return false;
}

// Mode, owner and group of the file it replaces (a new file: 0644, ours).
bool TakeOverAttributes(int fd, const struct stat* old) {
    // mkostemp creates the file 0600, so a new file is set to 0644.
    if (old == nullptr) return fchmod(fd, kNewFileMode) == 0;
    if (old->st_uid != geteuid() || old->st_gid != getegid()) {
        // Only root may give a file away; anyone else keeps the file theirs.
        [[maybe_unused]] const int ignored = fchown(fd, old->st_uid, old->st_gid);
    }
    // After fchown, which clears the set-id bits.
    return fchmod(fd, old->st_mode & 07777) == 0;
}

void FlushFolder(const std::string& prefix) {
    const std::string folder = prefix.empty() ? std::string(".") : prefix;
    // Syncing the folder makes the rename itself durable; a folder that will not open is skipped.
    const int dirFd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0) return;
    fsync(dirFd);
    close(dirFd);
}

// Renames without replacing anything at `to`; where the file system has no
// such rename, a hard link does the same.
int RenameWithoutReplacing(const std::string& from, const std::string& to) {
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    // Only EINVAL or ENOSYS lead to the fallback. link also fails with EEXIST when `to` exists, so
    // nothing is replaced.
    if (errno != EINVAL && errno != ENOSYS) return errno;
    if (link(from.c_str(), to.c_str()) != 0) return errno;
    unlink(from.c_str());
    return 0;
}

}  // namespace

int WriteFileAtomically(const std::string& path, std::string_view bytes, ExistingName existing) {
    // An empty path or one ending in '/' names no file.
    if (path.empty() || path.back() == '/') return EISDIR;
    struct stat old {};
    bool exists = false;
    // lstat does not follow a symbolic link, so a link at the path is refused as not a regular
    // file, or with EEXIST under Keep.
    if (lstat(path.c_str(), &old) == 0) {
        if (existing == ExistingName::Keep) return EEXIST;
        if (!S_ISREG(old.st_mode)) return kNotRegularFile;
        exists = true;
    } else if (errno != ENOENT) {
        return errno;
    }

    const std::string prefix = FolderPrefix(path);
    // For "dir/a.ini" the temporary is "dir/.a.ini.XXXXXX". Staying in the same folder keeps the
    // rename on one file system.
    std::string temporary = prefix + "." + BaseName(path) + ".XXXXXX";
    const int fd = mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) return errno;
    // The chain stops at the first failing step, and its errno is the result.
    int error =
        TakeOverAttributes(fd, exists ? &old : nullptr) && WriteAll(fd, bytes) && fsync(fd) == 0
            ? 0
            : errno;
    // A close failure counts only when no earlier step failed, so the first error is the one
    // returned.
    if (close(fd) != 0 && error == 0) error = errno;
    if (error == 0) {
        // Something may have appeared at the path since the lstat; RenameWithoutReplacing still
        // refuses to overwrite it.
        if (existing == ExistingName::Keep) {
            error = RenameWithoutReplacing(temporary, path);
        } else if (rename(temporary.c_str(), path.c_str()) != 0) {
            error = errno;
        }
    }
    if (error != 0) {
        // The file at the path stays untouched.
        unlink(temporary.c_str());
        return error;
    }
    FlushFolder(prefix);
    return 0;
}

bool ReplaceFileAtomically(const std::string& path, std::string_view bytes, std::string& reason) {
    const int error = WriteFileAtomically(path, bytes, ExistingName::Replace);
    if (error == 0) return true;
    if (error == kNotRegularFile) return Fail(reason, path, "not a regular file");
    // EISDIR for a well-formed path, such as one naming a directory, gets the system's text
    // instead.
    if (error == EISDIR && (path.empty() || path.back() == '/'))
        return Fail(reason, path, "not a file name");
    return Fail(reason, path, std::strerror(error));
}

}  // namespace zkplatform
