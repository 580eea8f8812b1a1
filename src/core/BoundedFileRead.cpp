/*
 * Reads a whole file into memory, but stops once more than maxSize bytes are held, and reports
 * failures as text for the user. Opening non-blocking keeps a pipe or device from hanging the
 * open, and fstat then refuses anything that is not a regular file.
 */
#include "core/BoundedFileRead.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "core/SystemErrorText.h"
#include "platform/AtomicFileReplace.h"

namespace zk {

BoundedFileRead ReadBoundedFile(const std::string& path, std::size_t maxSize) {
    BoundedFileRead file;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        file.Error = SystemErrorText(errno);
        return file;
    }
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        // If fstat itself fails, st stays zeroed, so S_ISDIR is false and the non-regular-file
        // error is reported.
        const int error = S_ISDIR(st.st_mode) ? EISDIR : zkplatform::kNotRegularFile;
        close(fd);
        file.Error = SystemErrorText(error);
        return file;
    }
    char chunk[16384];
    int readError = 0;
    // The loop runs while at most maxSize bytes are held. A file of exactly maxSize is read to its
    // end and accepted; a larger one stops after passing the bound, which can be up to one chunk
    // over.
    while (file.Text.size() <= maxSize) {
        const ssize_t n = read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) readError = errno;
        if (n <= 0) break;
        file.Text.append(chunk, static_cast<std::size_t>(n));
    }
    close(fd);
    // A read error discards whatever was read.
    if (readError != 0) {
        file.Error = SystemErrorText(readError);
        file.Text.clear();
    } else if (file.Text.size() > maxSize) {
        file.TooLarge = true;
    }
    return file;
}

}  // namespace zk
