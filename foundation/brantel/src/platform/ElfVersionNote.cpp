#include "platform/ElfVersionNote.h"

#include <cstring>
#include <vector>

#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace btl::platform {

namespace {

constexpr char kOwner[] = "Plexaro";  // with its NUL: 8 bytes
constexpr uint32_t kNoteType = 1;
constexpr uint64_t kMaxNoteSection = 1 << 20;
constexpr uint16_t kMaxSections = 4096;

class FileReader {
public:
    explicit FileReader(const std::string& path) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
        struct stat st {};
        if (fd_ >= 0 && ::fstat(fd_, &st) == 0 && S_ISREG(st.st_mode)) {
            size_ = static_cast<uint64_t>(st.st_size);
        }
    }
    ~FileReader() {
        if (fd_ >= 0) ::close(fd_);
    }
    FileReader(const FileReader&) = delete;
    FileReader& operator=(const FileReader&) = delete;

    // Reads exactly `count` bytes at `offset`; false when they are not all in the file.
    bool ReadAt(uint64_t offset, void* dest, uint64_t count) const {
        if (offset > size_ || count > size_ - offset) return false;
        auto* out = static_cast<char*>(dest);
        while (count > 0) {
            const ssize_t n = ::pread(fd_, out, count, static_cast<off_t>(offset));
            if (n <= 0) return false;
            out += n;
            offset += static_cast<uint64_t>(n);
            count -= static_cast<uint64_t>(n);
        }
        return true;
    }

private:
    int fd_;
    uint64_t size_ = 0;
};

uint64_t AlignUp(uint64_t value, uint64_t align) {
    return (value + align - 1) / align * align;
}

// Walks the notes of one note section.
bool FindInNotes(const std::vector<char>& notes, uint64_t align, std::string& descriptor) {
    uint64_t pos = 0;
    while (notes.size() - pos >= sizeof(Elf64_Nhdr)) {
        Elf64_Nhdr header;
        std::memcpy(&header, notes.data() + pos, sizeof header);
        pos += sizeof header;
        const uint64_t nameAt = pos;
        const uint64_t descAt = nameAt + AlignUp(header.n_namesz, align);
        if (descAt > notes.size() || header.n_descsz > notes.size() - descAt) return false;
        if (header.n_namesz == sizeof kOwner && header.n_type == kNoteType &&
            std::memcmp(notes.data() + nameAt, kOwner, sizeof kOwner) == 0) {
            descriptor.assign(notes.data() + descAt, header.n_descsz);
            return true;
        }
        pos = descAt + AlignUp(header.n_descsz, align);
        if (pos > notes.size()) return false;
    }
    return false;
}

}  // namespace

bool ReadVersionNote(const std::string& path, std::string& descriptor) {
    FileReader file(path);
    Elf64_Ehdr ehdr;
    if (!file.ReadAt(0, &ehdr, sizeof ehdr)) return false;
    if (std::memcmp(ehdr.e_ident, ELFMAG, SELFMAG) != 0 || ehdr.e_ident[EI_CLASS] != ELFCLASS64 ||
        ehdr.e_ident[EI_DATA] != ELFDATA2LSB || ehdr.e_shentsize < sizeof(Elf64_Shdr) ||
        ehdr.e_shnum > kMaxSections) {
        return false;
    }
    for (uint16_t i = 0; i < ehdr.e_shnum; ++i) {
        Elf64_Shdr shdr;
        if (!file.ReadAt(ehdr.e_shoff + uint64_t{i} * ehdr.e_shentsize, &shdr, sizeof shdr)) {
            return false;
        }
        if (shdr.sh_type != SHT_NOTE || shdr.sh_size > kMaxNoteSection) continue;
        std::vector<char> notes(shdr.sh_size);
        if (!file.ReadAt(shdr.sh_offset, notes.data(), notes.size())) continue;
        if (FindInNotes(notes, shdr.sh_addralign == 8 ? 8 : 4, descriptor)) return true;
    }
    return false;
}

bool VersionNoteText(const std::string& descriptor, int index, std::string& text) {
    size_t start = 0;
    for (int i = 0; i < index; ++i) {
        const size_t nul = descriptor.find('\0', start);
        if (nul == std::string::npos) return false;
        start = nul + 1;
    }
    if (start > descriptor.size()) return false;
    const size_t end = descriptor.find('\0', start);
    text.assign(descriptor, start, end == std::string::npos ? std::string::npos : end - start);
    return true;
}

}  // namespace btl::platform
