/*
 * Checks that a shared object file is whole before it is loaded. It reads the ELF header, the
 * program header table and, when present, the section header table with pread, and checks every
 * range they name against the file size. The expected ELF class, byte order and machine are fixed
 * at compile time to those of this build. CheckFile works on one open descriptor, so the size and
 * every read come from the same file; IsCompleteSharedObject opens and closes that descriptor.
 */
#include "platform/SharedObjectCheck.h"

#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace zkplatform {
namespace {

#if __SIZEOF_POINTER__ == 8
using Ehdr = Elf64_Ehdr;
using Phdr = Elf64_Phdr;
using Shdr = Elf64_Shdr;
constexpr unsigned char kClass = ELFCLASS64;
#else
using Ehdr = Elf32_Ehdr;
using Phdr = Elf32_Phdr;
using Shdr = Elf32_Shdr;
constexpr unsigned char kClass = ELFCLASS32;
#endif

#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
constexpr unsigned char kByteOrder = ELFDATA2LSB;
#else
constexpr unsigned char kByteOrder = ELFDATA2MSB;
#endif

#if defined(__x86_64__)
constexpr std::uint16_t kMachine = EM_X86_64;
#elif defined(__i386__)
constexpr std::uint16_t kMachine = EM_386;
#elif defined(__aarch64__)
constexpr std::uint16_t kMachine = EM_AARCH64;
#elif defined(__arm__)
constexpr std::uint16_t kMachine = EM_ARM;
#elif defined(__riscv)
constexpr std::uint16_t kMachine = EM_RISCV;
#elif defined(__powerpc64__)
constexpr std::uint16_t kMachine = EM_PPC64;
#elif defined(__s390x__)
constexpr std::uint16_t kMachine = EM_S390;
#else
#error "machine of this build unknown to the shared object check"
#endif

// [offset, offset + count * size) within the file, without overflow.
bool WithinFile(std::uint64_t offset, std::uint64_t count, std::uint64_t size,
                std::uint64_t fileSize) {
    // Dividing the space left by the entry size avoids the overflow that offset + count * size
    // could cause; for example, 100 bytes left with 56-byte entries allow at most one entry. A
    // zero size fits whenever the offset lies inside the file.
    if (offset > fileSize) return false;
    if (size != 0 && count > (fileSize - offset) / size) return false;
    return true;
}

bool ReadAt(int fd, void* into, std::size_t size, std::uint64_t offset) {
    auto* bytes = static_cast<char*>(into);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = pread(fd, bytes + done, size - done, static_cast<off_t>(offset + done));
        // A zero return is end of file, so a file that is too short fails instead of looping; any
        // negative return fails too, EINTR included.
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool HeaderFits(const Ehdr& header) {
    // e_ehsize must equal the header struct's size, so a header of another layout is refused.
    return std::memcmp(header.e_ident, ELFMAG, SELFMAG) == 0 &&
           header.e_ident[EI_CLASS] == kClass && header.e_ident[EI_DATA] == kByteOrder &&
           header.e_ident[EI_VERSION] == EV_CURRENT && header.e_type == ET_DYN &&
           header.e_machine == kMachine && header.e_version == EV_CURRENT &&
           header.e_ehsize == sizeof(Ehdr);
}

bool CheckFile(int fd) {
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
    const auto fileSize = static_cast<std::uint64_t>(st.st_size);
    Ehdr header{};
    if (fileSize < sizeof header || !ReadAt(fd, &header, sizeof header, 0) || !HeaderFits(header))
        return false;

    // Without program headers nothing can be loaded, and entries of another size would be misread
    // as Phdr.
    if (header.e_phnum == 0 || header.e_phentsize != sizeof(Phdr) ||
        !WithinFile(header.e_phoff, header.e_phnum, sizeof(Phdr), fileSize))
        return false;
    // No section headers at all is legal; a table that is there must be whole
    // (with more than 0xff00 sections its first entry holds the count).
    if (header.e_shoff != 0) {
        if (header.e_shentsize != sizeof(Shdr)) return false;
        std::uint64_t sections = header.e_shnum;
        if (sections == 0) {
            // Entry 0 must itself lie within the file before its sh_size is read as the count.
            Shdr first{};
            if (!WithinFile(header.e_shoff, 1, sizeof(Shdr), fileSize) ||
                !ReadAt(fd, &first, sizeof first, header.e_shoff))
                return false;
            sections = first.sh_size;
        }
        if (!WithinFile(header.e_shoff, sections, sizeof(Shdr), fileSize)) return false;
    }

    std::vector<Phdr> segments(header.e_phnum);
    if (!ReadAt(fd, segments.data(), segments.size() * sizeof(Phdr), header.e_phoff)) return false;
    // Only PT_LOAD segments are checked; each one's p_filesz bytes from p_offset, taken as one
    // entry of that size, must lie within the file.
    for (const Phdr& segment : segments)
        if (segment.p_type == PT_LOAD &&
            !WithinFile(segment.p_offset, 1, segment.p_filesz, fileSize))
            return false;
    return true;
}

}  // namespace

bool IsCompleteSharedObject(const std::string& path) {
    // O_CLOEXEC keeps the descriptor out of any program exec'd while it is open.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool complete = CheckFile(fd);
    close(fd);
    return complete;
}

}  // namespace zkplatform
