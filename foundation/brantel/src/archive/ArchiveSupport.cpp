#include <system_error>
#include <thread>

#include <sys/stat.h>

#include "Brantel/BTLArchive.h"
#include "Brantel/BTLPath.h"

namespace btl {

CArchiveSupport::CArchiveSupport(bool async, const std::vector<std::string>& pathPatterns,
                                 IArchiveObserver* observer)
    : m_async(async), m_observer(observer), m_patterns(pathPatterns) {}

CArchiveSupport::~CArchiveSupport() = default;

bool CArchiveSupport::CreateFilePath(const std::string& source) {
    m_filePath = source;
    return true;
}

bool CArchiveSupport::CreateArchivePath(const std::string& name) {
    m_archivePath = name;
    return true;
}

bool CArchiveSupport::MatchFile(BTLFindData&) {
    return true;
}

bool CArchiveSupport::CreateArchive(const std::string& folder, const std::string& fileName) {
    if (m_patterns.empty()) return false;
    m_archivePath = folder;
    m_filePath = fileName;
    if (!m_async) return DoArchiving();
    try {
        std::thread(&CArchiveSupport::ArchiveThreadProc, static_cast<void*>(this)).detach();
    } catch (const std::system_error&) {
        return false;  // no run, so no completion call: the caller must not wait for one
    }
    return true;
}

unsigned CArchiveSupport::ArchiveThreadProc(void* object) {
    auto* self = static_cast<CArchiveSupport*>(object);
    const bool result = self->DoArchiving();
    if (self->IsAsync() && self->GetObserver() != nullptr) {
        self->GetObserver()->OnArchivingComplete(result, static_cast<int>(self->GetFilesArchived()),
                                                 self->m_archivePath, self->m_filePath);
    }
    return 0;
}

bool CArchiveSupport::ArchiveFile(std::string& sourcePath, std::string& name) {
    const int before =
        m_observer != nullptr ? m_observer->OnBeforeArchiveFile(sourcePath, name) : kArchiveFileNow;
    if (before == kArchiveStop) return false;
    if (before != kArchiveFileNow) return true;
    if (!AddFile(name, sourcePath)) return false;
    ++m_filesArchived;
    return m_observer == nullptr || m_observer->OnFileArchived(sourcePath, name) != kArchiveStop;
}

bool CArchiveSupport::DoArchiving() {
    if (m_filePath.empty() || m_archivePath.empty() || m_patterns.empty()) return false;
    if (!OpenArchive(m_archivePath + m_filePath)) return false;
    for (std::string pattern : m_patterns) {
        for (char& c : pattern) {
            if (c == '\\') c = '/';
        }
        const size_t slash = pattern.rfind('/');
        if (slash == std::string::npos) {
            Close();
            return false;
        }
        const std::string folder = pattern.substr(0, slash);
        BTLFindFile search(pattern);
        std::string name;
        while (search.Find(name)) {
            std::string path = folder + "/" + name;
            struct stat st {};
            if (::stat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) continue;
            BTLFindData entry;
            entry.name = name;
            entry.size_bytes = static_cast<uint64_t>(st.st_size);
            entry.lastWriteTime_s = st.st_mtim.tv_sec;
            if (MatchFile(entry) && !ArchiveFile(path, name)) break;
        }
    }
    return Close();
}

}  // namespace btl
