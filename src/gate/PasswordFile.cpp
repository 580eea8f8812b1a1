/*
 * Reads the broker password from a file that is opened once and checked through that same
 * descriptor. The file must be a regular file with no group or other permission bits and at most
 * 4096 bytes long. Its first line, cut at the first CR or LF, must not be empty. Each refusal
 * fills `error` with the path and the reason.
 */
#include "gate/PasswordFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace zk::gate {
namespace {

// Reading stops one byte past this limit, so a file of exactly 4096 bytes passes and one of 4097
// is refused without reading further.
constexpr std::size_t kMaxPasswordFile = 4096;

std::string ModeText(mode_t mode) {
    char text[8];
    // Keeps only the permission, setuid, setgid and sticky bits as four octal digits; for example,
    // a mode of 0100644 gives "0644".
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
    return text;
}

}  // namespace

bool ReadPasswordFile(const std::string& path, std::string& password, std::string& error) {
    password.clear();
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        error = "soubor s heslem " + path + " nelze otevřít: " + std::strerror(errno);
        return false;
    }
    struct stat st {};
    // Runs fstat on the open descriptor rather than stat on the path, so the type and mode checks
    // apply to the very file that is then read.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        error = "soubor s heslem " + path + " není obyčejný soubor";
        return false;
    }
    if ((st.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
        close(fd);
        error = "soubor s heslem " + path + " smějí číst nebo měnit i jiní uživatelé (oprávnění " +
                ModeText(st.st_mode) + "); povolte ho jen vlastníkovi: chmod 600 " + path;
        return false;
    }
    std::string content(kMaxPasswordFile + 1, '\0');
    std::size_t size = 0;
    // Short reads are repeated until end of file, an error or a full buffer; EINTR restarts the
    // call.
    while (size < content.size()) {
        const ssize_t n = read(fd, content.data() + size, content.size() - size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        size += static_cast<std::size_t>(n);
    }
    close(fd);
    if (size > kMaxPasswordFile) {
        error = "soubor s heslem " + path + " je delší než 4 kB";
        return false;
    }
    content.resize(size);
    // Gives npos when the file has no line break, so substr then takes the whole content.
    const std::size_t end = content.find_first_of("\r\n");
    password = content.substr(0, end);
    // The copy with the rest of the file goes.
    std::fill(content.begin(), content.end(), '\0');
    if (password.empty()) {
        error = "soubor s heslem " + path + " je prázdný";
        return false;
    }
    return true;
}

}  // namespace zk::gate
