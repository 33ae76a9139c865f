#include "Brantel/BTLMemoryMappedFile.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Brantel/BTLLogging.h"
#include "Brantel/BTLProcessUtils.h"
#include "Brantel/BTLStringUtils.h"

namespace btl {

namespace {

HANDLE OpenWith(const char* path, int flags) {
    if (path == nullptr) {
        errno = EINVAL;
        return kInvalidHandle;
    }
    const int fd = ::open(path, flags | O_CLOEXEC, 0666);
    return fd < 0 ? kInvalidHandle : fd;
}

}  // namespace

HANDLE BTLMemoryMappedFile::OpenFileForRead(const char* path) {
    return OpenWith(path, O_RDONLY);
}

HANDLE BTLMemoryMappedFile::OpenFileForWrite(const char* path) {
    return OpenWith(path, O_RDWR);
}

HANDLE BTLMemoryMappedFile::CreateAlwaysFileForWrite(const char* path) {
    return OpenWith(path, O_RDWR | O_CREAT | O_TRUNC);
}

HANDLE BTLMemoryMappedFile::CreateNewFileForWrite(const char* path) {
    return OpenWith(path, O_RDWR | O_CREAT | O_EXCL);
}

BTLMemoryMappedFile::BTLMemoryMappedFile(HANDLE file, bool writable, std::string name,
                                         uint64_t minimumSize, uint64_t viewOffset,
                                         uint64_t viewLength)
    : m_file(file), m_name(std::move(name)), m_writable(writable) {
    try {
        const long page = ::sysconf(_SC_PAGESIZE);
        m_granularity = page > 0 ? static_cast<uint32_t>(page) : 4096;
        if (minimumSize != 0 && viewLength != 0 && minimumSize < viewLength) {
            minimumSize = viewLength;
        }
        ReadFileSize();
        if (m_writable && m_fileSize < minimumSize) GrowFile(minimumSize);
        if (m_fileSize == 0) {
            std::string detail;
            FormatString(detail, "Memory mapped file [%s] is zero bytes in length.",
                         m_name.c_str());
            throw BTLMemoryMappedFileException(detail);
        }
        if (viewOffset >= m_fileSize) {
            std::string detail;
            FormatString(detail, "View offset %llu lies beyond the end of memory mapped file [%s].",
                         static_cast<unsigned long long>(viewOffset), m_name.c_str());
            throw BTLMemoryMappedFileException(detail);
        }
        RemapFile(viewOffset, viewLength, viewLength < m_fileSize ? viewLength : m_fileSize);
    } catch (...) {
        Close();
        throw;
    }
}

BTLMemoryMappedFile::~BTLMemoryMappedFile() {
    Close();
}

bool BTLMemoryMappedFile::NeedResize(uint64_t offset, uint64_t length) const {
    return offset > m_fileSize || length > m_fileSize - offset;
}

bool BTLMemoryMappedFile::NeedRemap(uint64_t offset, uint64_t length) const {
    if (m_view == nullptr || offset < m_viewOffset) return true;
    const uint64_t into = offset - m_viewOffset;
    return into > m_viewLength || length > m_viewLength - into;
}

void* BTLMemoryMappedFile::GetPointerImpl(uint64_t offset, uint64_t length) {
    if (length == 0 || NeedResize(offset, length) || NeedRemap(offset, length)) return nullptr;
    return m_view + (offset - m_viewOffset);
}

void* BTLMemoryMappedFile::GetPointerWithRemapImpl(uint64_t offset, uint64_t length,
                                                   uint64_t windowLength) {
    if (length == 0 || NeedResize(offset, length)) return nullptr;
    if (NeedRemap(offset, length) && !RemapFile(offset, windowLength, length)) return nullptr;
    return m_view + (offset - m_viewOffset);
}

bool BTLMemoryMappedFile::RemapFile(uint64_t offset, uint64_t length, uint64_t minimumLength) {
    // No view can start at or beyond the end of the file.
    if (offset >= m_fileSize) return false;
    if (length > m_fileSize - offset) {
        length = m_fileSize - offset;
        if (length < minimumLength) return false;
    }
    ExtendAndRemapFile(0, offset, length);
    return true;
}

void BTLMemoryMappedFile::ExtendAndRemapFile(uint64_t bytesToAdd, uint64_t viewOffset,
                                             uint64_t viewLength) {
    FlushAll();
    Unmap();
    if (bytesToAdd != 0) GrowFile(bytesToAdd);
    if (viewLength == 0) viewLength = viewOffset < m_fileSize ? m_fileSize - viewOffset : 0;
    const uint64_t start = viewOffset - viewOffset % m_granularity;
    const uint64_t length = viewLength + (viewOffset - start);
    if (viewLength == 0 || start + length > m_fileSize) {
        // A shared mapping beyond the end of the file faults on access. A writable file grows
        // to cover the view (as a Windows mapping would); a read-only one cannot.
        if (!m_writable || viewLength == 0) {
            ThrowSystemError("Failed to create file mapping for memory mapped file", EINVAL);
        }
        GrowFile(start + length - m_fileSize);
    }
    const int protection = m_writable ? PROT_READ | PROT_WRITE : PROT_READ;
    void* view = ::mmap(nullptr, length, protection, MAP_SHARED, m_file, static_cast<off_t>(start));
    if (view == MAP_FAILED) {
        ThrowSystemError("Failed to create view of file mapping for file", errno);
    }
    m_view = static_cast<unsigned char*>(view);
    m_viewOffset = start;
    m_viewLength = length;
    UpdateLastAccessTime();
}

void BTLMemoryMappedFile::GrowFile(uint64_t bytes) {
    // Allocating the blocks (not only moving the end of the file) is what keeps a full disk
    // from surfacing later as a SIGBUS on a write through the view.
    const int rc =
        ::posix_fallocate(m_file, static_cast<off_t>(m_fileSize), static_cast<off_t>(bytes));
    if (rc != 0) ThrowSystemError("Unable to extend memory mapped file", rc);
    ReadFileSize();
}

void BTLMemoryMappedFile::ReadFileSize() {
    struct stat st {};
    if (::fstat(m_file, &st) != 0) {
        ThrowSystemError("Unable to read the size of memory mapped file", errno);
    }
    m_fileSize = static_cast<uint64_t>(st.st_size);
}

void BTLMemoryMappedFile::ThrowSystemError(const char* message, int code) const {
    std::string text;
    GetWin32ErrorString(static_cast<uint32_t>(code), text);
    std::string detail;
    FormatString(detail, "%s [%s]. (%d:%s)", message, m_name.c_str(), code, text.c_str());
    throw BTLMemoryMappedFileException(detail);
}

void BTLMemoryMappedFile::Flush(uint64_t offset, uint64_t length) {
    if (!m_writable || m_view == nullptr) return;
    if (NeedRemap(offset, length)) {
        LogDbg(
            "LOGIC ERROR: BTLMemoryMappedFile::Flush() called with parameters which will "
            "force a FlushAll.");
        FlushAll();
        return;
    }
    // msync wants a page-aligned start; the view itself starts on a page.
    const uint64_t into = offset - m_viewOffset;
    const uint64_t start = into - into % m_granularity;
    ::msync(m_view + start, length + (into - start), MS_SYNC);
}

void BTLMemoryMappedFile::FlushAll() {
    if (m_writable && m_view != nullptr) ::msync(m_view, m_viewLength, MS_SYNC);
}

void BTLMemoryMappedFile::UpdateLastAccessTime() {
    const struct timespec times[2] = {{0, UTIME_NOW}, {0, UTIME_OMIT}};
    ::futimens(m_file, times);
}

void BTLMemoryMappedFile::UpdateLastWriteTime() {
    const struct timespec times[2] = {{0, UTIME_NOW}, {0, UTIME_NOW}};
    ::futimens(m_file, times);
}

void BTLMemoryMappedFile::Unmap() {
    if (m_view != nullptr) ::munmap(m_view, m_viewLength);
    m_view = nullptr;
}

void BTLMemoryMappedFile::Close() {
    FlushAll();
    Unmap();
    if (m_file != kInvalidHandle) {
        ::close(m_file);
        m_file = kInvalidHandle;
    }
}

void BTLMemoryMappedFile::DiscardAndClose() {
    if (m_writable && m_view != nullptr) ::madvise(m_view, m_viewLength, MADV_REMOVE);
    Close();
}

}  // namespace btl
