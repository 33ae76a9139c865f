#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Brantel/BTLArchive.h"
#include "archive/Zip.h"

namespace btl {

CArchiveFile::CArchiveFile() = default;

CArchiveFile::~CArchiveFile() {
    CleanUp();
}

void CArchiveFile::CleanUp() {
    m_zip.reset();
    m_archivePath.clear();
    m_filePath.clear();
}

bool CArchiveFile::OpenArchive(const std::string& name) {
    if (m_zip || !CreateArchivePath(name)) return false;
    if (m_archivePath.size() <= kMaxArchivePath) {
        auto zip = std::make_unique<CZip>(m_archivePath);
        if (zip->IsOpen()) {
            m_zip = std::move(zip);
            return true;
        }
    }
    CleanUp();
    return false;
}

bool CArchiveFile::AddFile(const std::string& nameInArchive, const std::string& source) {
    if (!m_zip || !CreateFilePath(source)) return false;
    if (m_filePath.size() > kMaxArchivePath) {
        CleanUp();
        return false;
    }
    const int fd = ::open(m_filePath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    bool added = false;
    // The archive never swallows a copy of itself.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && !m_zip->IsArchive(st.st_dev, st.st_ino)) {
        const bool large = static_cast<uint64_t>(st.st_size) >= 0xFFFFFFFFull;
        added = m_zip->AddEntry(nameInArchive, fd, st.st_mtim.tv_sec, large);
    }
    ::close(fd);
    return added;
}

bool CArchiveFile::Close() {
    const bool completed = !m_zip || m_zip->Close();
    CleanUp();
    return completed;
}

}  // namespace btl
