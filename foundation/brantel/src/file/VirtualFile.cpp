#include "Brantel/BTLVirtualFile.h"

#include <cerrno>
#include <cstring>
#include <new>
#include <vector>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Brantel/BTLLogging.h"
#include "Brantel/BTLProcessUtils.h"

namespace btl {

CVirtualFile::~CVirtualFile() {
    Close();
}

void CVirtualFile::DisplayLastError(const char* step) const {
    LogWarn("VirtualFile - %s failed: %s", step, GetLastWin32ErrorString().c_str());
}

bool CVirtualFile::OpenFile(const char* path, int flags) {
    if (path == nullptr) {
        errno = EINVAL;
        return false;
    }
    m_file = ::open(path, flags | O_CLOEXEC, 0666);
    if (m_file < 0) return false;
    // Recorded only for a file this object holds, so that Reset never deletes another one.
    m_path = path;
    return true;
}

bool CVirtualFile::ReadLength(const char* step) {
    struct stat st {};
    if (::fstat(m_file, &st) != 0) {
        DisplayLastError(step);
        return false;  // the file stays open until Close
    }
    m_length = static_cast<uint64_t>(st.st_size);
    return true;
}

bool CVirtualFile::CreateMapping() {
    // A mapping of nothing does not exist: an empty file cannot be mapped.
    if (m_length == 0) {
        errno = EINVAL;
        DisplayLastError("CreateFileMapping");
        Close();
        return false;
    }
    return true;
}

bool CVirtualFile::MapView() {
    const int protection = m_viewReadOnly ? PROT_READ : PROT_READ | PROT_WRITE;
    void* view = ::mmap(nullptr, m_length, protection, MAP_SHARED, m_file, 0);
    if (view == MAP_FAILED) {
        DisplayLastError("MapViewOfFile");
        Close();
        return false;
    }
    m_data = static_cast<unsigned char*>(view);
    return true;
}

void CVirtualFile::UnmapView() {
    if (m_data != nullptr) ::munmap(m_data, m_length);
    m_data = nullptr;
}

void CVirtualFile::CloseFile() {
    if (m_file >= 0) ::close(m_file);
    m_file = -1;
}

void CVirtualFile::Close() {
    UnmapView();
    CloseFile();
}

void CVirtualFile::Reset() {
    Close();
    if (!m_path.empty()) ::unlink(m_path.c_str());
    m_path.clear();
}

bool CVirtualFile::Open(const char* path, bool readOnly) {
    if (m_file >= 0) return false;
    if (!OpenFile(path, readOnly ? O_RDONLY : O_RDWR)) {
        LogErr("Unable to open: %s", path != nullptr ? path : "");
        return false;
    }
    if (!ReadLength("GetFileSizeEx")) return false;
    m_viewReadOnly = readOnly;
    m_fileReadOnly = readOnly;
    return CreateMapping() && MapView();
}

bool CVirtualFile::Create(const char* path, uint64_t length) {
    if (m_file >= 0) return false;
    m_viewReadOnly = false;
    if (!OpenFile(path, O_RDWR | O_CREAT | O_TRUNC)) {
        DisplayLastError("CreateFile");
        return false;
    }
    m_fileReadOnly = false;
    m_length = 0;
    if (!ChangeFileSize(length)) {
        DisplayLastError("SetEndOfFile");
        if (CreateMapping()) MapView();
        return false;
    }
    // The file was emptied and grown again: every byte is already zero.
    m_length = length;
    return CreateMapping() && MapView();
}

bool CVirtualFile::OpenOrCreate(const char* path) {
    if (m_file >= 0) return false;
    if (!OpenFile(path, O_RDWR) && !OpenFile(path, O_RDWR | O_CREAT | O_EXCL)) {
        DisplayLastError("CreateFile(2)");
        return false;
    }
    if (!ReadLength("GetFileSizeEx(2)")) return false;
    m_viewReadOnly = false;
    m_fileReadOnly = false;
    if (m_length == 0) return true;
    return CreateMapping() && MapView();
}

// Grows (allocating the new blocks) or shrinks the file from m_length to `length`.
bool CVirtualFile::ChangeFileSize(uint64_t length) {
    if (length < m_length) return ::ftruncate(m_file, static_cast<off_t>(length)) == 0;
    if (length == m_length) return true;
    const int rc = ::posix_fallocate(m_file, static_cast<off_t>(m_length),
                                     static_cast<off_t>(length - m_length));
    if (rc == 0) return true;
    ::ftruncate(m_file, static_cast<off_t>(m_length));  // no half-grown file
    errno = rc;
    return false;
}

bool CVirtualFile::SetExtent(uint64_t length) {
    if (m_file < 0) return false;
    UnmapView();
    if (!ChangeFileSize(length)) {
        DisplayLastError("SetEndOfFile(2)");
        if (CreateMapping()) MapView();
        return false;
    }
    m_length = length;
    return CreateMapping() && MapView();
}

bool CVirtualFile::InsertBlock(uint64_t offset, uint64_t length) {
    // Block edits write through the view: a read-only view cannot take them.
    if (m_file < 0 || offset > m_length || (m_data != nullptr && m_viewReadOnly)) return false;
    const uint64_t oldLength = m_length;
    if (!SetExtent(m_length + length)) return false;
    std::memmove(m_data + offset + length, m_data + offset, oldLength - offset);
    std::memset(m_data + offset, 0, length);
    return true;
}

bool CVirtualFile::RemoveBlock(uint64_t offset, uint64_t length) {
    if (m_data == nullptr || m_viewReadOnly || offset > m_length || length > m_length - offset) {
        return false;
    }
    std::memmove(m_data + offset, m_data + offset + length, m_length - offset - length);
    return SetExtent(m_length - length);
}

bool CVirtualFile::SwapBlocks(uint64_t first, uint64_t second, uint64_t length) {
    if (m_data == nullptr || m_viewReadOnly || first > m_length || length > m_length - first ||
        second > m_length || length > m_length - second) {
        return false;
    }
    const bool overlap = first < second + length && second < first + length;
    if (length != 0 && overlap && first != second) return false;
    std::vector<unsigned char> temp;
    try {
        temp.assign(m_data + first, m_data + first + length);
    } catch (const std::bad_alloc&) {
        return false;
    }
    std::memcpy(m_data + first, m_data + second, length);
    std::memcpy(m_data + second, temp.data(), length);
    return true;
}

bool CVirtualFile::SetLength(uint64_t length) {
    return SetExtent(length);
}

bool CVirtualFile::AllowWrite() {
    if (m_data == nullptr || m_fileReadOnly) return false;
    UnmapView();
    m_viewReadOnly = false;
    return MapView();
}

bool CVirtualFile::DenyWrite() {
    if (m_data == nullptr) return false;
    UnmapView();
    m_viewReadOnly = true;
    return MapView();
}

bool CVirtualFile::Flush() {
    if (m_data == nullptr) return true;
    if (::msync(m_data, m_length, MS_SYNC) != 0) {
        DisplayLastError("FlushViewOfView");
        return false;
    }
    return true;
}

}  // namespace btl
