#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "Brantel/BTLLogging.h"
#include "Strandel/QZFileDevices.h"

namespace qz {

CFileDevice::~CFileDevice() {
    Close();
}

void CFileDevice::Close() {
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

uint32_t CFileDevice::Seek(int32_t offset, ESeekStart from) {
    if (m_fd < 0) return 0;
    const int whence = from == eSeekCurrent ? SEEK_CUR : from == eSeekEnd ? SEEK_END : SEEK_SET;
    const off_t position = ::lseek(m_fd, offset, whence);
    if (position < 0) {
        Close();
        return 0;
    }
    return static_cast<uint32_t>(position);
}

uint32_t CFileDevice::GetCurrentPosition() const {
    if (m_fd < 0) return 0;
    const off_t position = ::lseek(m_fd, 0, SEEK_CUR);
    return position < 0 ? 0 : static_cast<uint32_t>(position);
}

CFileReader::CFileReader(const char* path, EFileShareCharacteristics) {
    m_fd = ::open(path, O_RDONLY | O_CLOEXEC);
}

void CFileReader::Read(void* p, size_t n) {
    auto* bytes = static_cast<char*>(p);
    size_t done = 0;
    while (done < n) {
        if (m_fd < 0) throw btl::BTLBufferUnderrunException();
        const ssize_t got = ::read(m_fd, bytes + done, n - done);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) throw btl::BTLBufferUnderrunException();
        done += static_cast<size_t>(got);
    }
}

size_t CFileReader::GetRemaining() const {
    struct stat info;
    if (m_fd < 0 || ::fstat(m_fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        return btl::c_nRemainingUnknown;
    }
    const off_t position = ::lseek(m_fd, 0, SEEK_CUR);
    if (position < 0 || position > info.st_size) return btl::c_nRemainingUnknown;
    return static_cast<size_t>(info.st_size - position);
}

CFileWriter::CFileWriter(const char* path, EFileCreationDisposition disposition,
                         EFileShareCharacteristics share) {
    Open(path, disposition, share);
}

void CFileWriter::Open(const char* path, EFileCreationDisposition disposition,
                       EFileShareCharacteristics) {
    Close();
    int flags = O_WRONLY | O_CLOEXEC;
    switch (disposition) {
        case eCreateAlways:
            flags |= O_CREAT | O_TRUNC;
            break;
        case eCreateNew:
            flags |= O_CREAT | O_EXCL;
            break;
        case eOpenAlways:
            flags |= O_CREAT;
            break;
        case eTruncateExisting:
            flags |= O_TRUNC;
            break;
        case eOpenExisting:
        default:
            break;
    }
    m_fd = ::open(path, flags, 0666);
    m_path = path;
    m_failureLogged = false;
}

void CFileWriter::Write(const void* p, size_t n) {
    const auto* bytes = static_cast<const char*>(p);
    size_t done = 0;
    while (done < n && m_fd >= 0) {
        const ssize_t put = ::write(m_fd, bytes + done, n - done);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) {
            if (!m_failureLogged) {
                m_failureLogged = true;
                btl::LogErr("Failed to write %zu bytes to %s: %s", n - done, m_path.c_str(),
                            std::strerror(errno));
            }
            return;
        }
        done += static_cast<size_t>(put);
    }
}

}  // namespace qz
