/*
 * Reads and writes the simulator's saved module configuration memories as a line-based text file.
 * SaveStateFile builds the whole text in memory: a header, then for each module a "module" line
 * and one "page" line per configuration page with the bytes as lowercase hex, then "end". It hands
 * the text to ReplaceFileAtomically. LoadStateFile reads the file into memory under a size cap and
 * parses the same shape back, accepting hex in either case. Any deviation gives Corrupt with
 * `modules` cleared, and a path that does not exist gives Missing.
 */
#include "StateFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>

#include "platform/AtomicFileReplace.h"

namespace zksim {

namespace {

// Compared against the whole first line, so a different version number reads as an unknown format.
constexpr const char* kHeader = "zkmodsim-state 1";
// 8 << 20 = 8,388,608 bytes.
constexpr std::size_t kMaxFileSize = 8u << 20;
// Each page line therefore carries 2 × 256 = 512 hex digits.
constexpr std::size_t kPageBytes = 256;

using zk::ModelNumber;

bool ParseModel(const std::string& text, Model& model) {
    // Matches only the exact text ModelNumber gives, so a different case or any padding fails.
    for (Model m : zk::kModuleModels)
        if (text == ModelNumber(m)) {
            model = m;
            return true;
        }
    return false;
}

// Returns -1 for any character that is not a hex digit. Both cases are accepted, although the
// saver writes lowercase.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// A number written as the saver writes it: decimal digits only. A stream's
// unsigned extraction would take "-1" as the largest value.
std::optional<unsigned> ParseCount(const std::string& word, unsigned largest) {
    unsigned value = 0;
    // from_chars rejects a sign or leading blanks. The end check rejects trailing characters:
    // "12x" fails, and "256" fails against a largest of 255.
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
    if (word.empty() || error != std::errc() || end != word.data() + word.size() || value > largest)
        return std::nullopt;
    return value;
}

bool ParsePage(const std::string& line, unsigned expectedPage, std::vector<std::uint8_t>& out) {
    std::istringstream in(line);
    std::string word, pageText, hex;
    // A nullopt from ParseCount compares unequal to every expected page, so a malformed number
    // fails the line. Because the number must equal expectedPage, pages must appear in order from
    // 0.
    if (!(in >> word >> pageText >> hex) || word != "page" ||
        ParseCount(pageText, ConfigMemory::kPages) != expectedPage || hex.size() != 2 * kPageBytes)
        return false;
    std::string rest;
    // A fourth word on the line rejects it.
    if (in >> rest) return false;
    for (std::size_t i = 0; i < kPageBytes; ++i) {
        const int high = HexDigit(hex[2 * i]);
        const int low = HexDigit(hex[2 * i + 1]);
        if (high < 0 || low < 0) return false;
        // Pairs become bytes high nibble first: "a7" gives 10 × 16 + 7 = 167.
        out.push_back(static_cast<std::uint8_t>(high * 16 + low));
    }
    return true;
}

StateLoad Corrupt(std::string& reason, const std::string& path, const std::string& what,
                  std::vector<StoredModule>& modules) {
    // Clearing here means a load that fails halfway never leaves the modules already parsed in the
    // list.
    modules.clear();
    reason = path + ": " + what;
    return StateLoad::Corrupt;
}

}  // namespace

StateLoad LoadStateFile(const std::string& path, std::vector<StoredModule>& modules,
                        std::string& reason) {
    // Cleared first, so Missing also returns an empty list.
    modules.clear();
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0) {
        if (errno == ENOENT) return StateLoad::Missing;
        return Corrupt(reason, path, std::strerror(errno), modules);
    }
    if (!S_ISREG(st.st_mode)) return Corrupt(reason, path, "not a regular file", modules);
    std::ifstream file(path, std::ios::binary);
    if (!file) return Corrupt(reason, path, "cannot be read", modules);
    std::string content;
    char chunk[65536];
    // A short final chunk makes read() false but leaves gcount > 0, so it is still appended. The
    // loop ends only when a read yields nothing. The size is checked after each chunk, so a file
    // of exactly kMaxFileSize still loads.
    while (file.read(chunk, sizeof chunk) || file.gcount() > 0) {
        content.append(chunk, static_cast<std::size_t>(file.gcount()));
        if (content.size() > kMaxFileSize) return Corrupt(reason, path, "file too large", modules);
    }
    std::istringstream in(content);
    std::string line;
    // getline strips '\n' but not '\r', so a file with CRLF line ends fails here.
    if (!std::getline(in, line) || line != kHeader)
        return Corrupt(reason, path, "unknown format", modules);
    while (std::getline(in, line)) {
        if (line == "end") {
            std::string trailing;
            // Extraction skips whitespace, so blank lines after "end" pass, but any word there
            // makes the file corrupt.
            if (in >> trailing) return Corrupt(reason, path, "data after the end", modules);
            return StateLoad::Loaded;
        }
        std::istringstream header(line);
        std::string word, addressText, modelText, rest;
        Model model{};
        // ParseCount runs only when all three words were read. 255 keeps the address within the
        // uint8_t it is stored in.
        const auto address = header >> word >> addressText >> modelText
                                 ? ParseCount(addressText, 255)
                                 : std::nullopt;
        // A fourth word on the module line is rejected.
        if (!address || word != "module" || !ParseModel(modelText, model) || (header >> rest))
            return Corrupt(reason, path, "bad module line", modules);
        // After the page loop, `bytes` holds kPages × 256 bytes. FromBytes decides whether that
        // count is a valid configuration size.
        std::vector<std::uint8_t> bytes;
        bytes.reserve(ConfigMemory::kSize);
        for (unsigned page = 0; page < ConfigMemory::kPages; ++page)
            if (!std::getline(in, line) || !ParsePage(line, page, bytes))
                return Corrupt(reason, path, "bad page " + std::to_string(page), modules);
        auto config = ConfigMemory::FromBytes(bytes);
        if (!config) return Corrupt(reason, path, "bad configuration size", modules);
        // Modules are appended in file order. Two blocks with the same address are both kept.
        modules.push_back({static_cast<std::uint8_t>(*address), model, *config});
    }
    // The input ran out before an "end" line; this includes a file that has nothing after the
    // header.
    return Corrupt(reason, path, "truncated", modules);
}

bool SaveStateFile(const std::string& path, const std::vector<StoredModule>& modules,
                   std::string& reason) {
    std::string text = std::string(kHeader) + "\n";
    static constexpr char kHex[] = "0123456789abcdef";
    for (const StoredModule& module : modules) {
        text += "module " + std::to_string(module.DeclaredAddress) + " " +
                std::string(ModelNumber(module.Model)) + "\n";
        const auto bytes = module.Config.Bytes();
        for (unsigned page = 0; page < ConfigMemory::kPages; ++page) {
            text += "page " + std::to_string(page) + " ";
            for (std::size_t i = 0; i < kPageBytes; ++i) {
                // Byte index is page × 256 + i, so page 2 byte 5 is index 517.
                const std::uint8_t b = bytes[page * kPageBytes + i];
                // High nibble first: 0xA7 is written as "a7", which HexDigit reads back as 167.
                text += kHex[b >> 4];
                text += kHex[b & 15];
            }
            text += "\n";
        }
    }
    text += "end\n";

    // The success flag and `reason` are those of the atomic replace; nothing is written before
    // this call.
    return zkplatform::ReplaceFileAtomically(path, text, reason);
}

}  // namespace zksim
