#include "ReplacingTextFile.h"

#include <Brantel/BTLLogging.h>
#include <Brantel/BTLStringUtils.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

constexpr size_t kBufferBytes = 1 << 20;

std::atomic<unsigned> g_tempCounter{0};

std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

}  // namespace

CReplacingTextFile::~CReplacingTextFile() {
    Abandon();
}

bool CReplacingTextFile::Open(const std::string& path) {
    Abandon();
    // A target that is a symbolic link keeps the link: the file it names is replaced, as a
    // write in place would have done.
    m_target = path;
    struct stat link;
    if (::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
        if (char* resolved = ::realpath(path.c_str(), nullptr)) {
            m_target = resolved;
            std::free(resolved);
        }
    }
    m_failed = false;
    m_buffer.clear();
    m_buffer.reserve(kBufferBytes);
    // A name of our own beside the target, so that the final rename stays in one file system.
    for (int attempt = 0; attempt < 100 && m_fd < 0; ++attempt) {
        btl::FormatString(m_temp, "%s.%x.%x.tmp", m_target.c_str(), static_cast<unsigned>(getpid()),
                          g_tempCounter.fetch_add(1));
        m_fd = ::open(m_temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (m_fd < 0 && errno != EEXIST) break;
    }
    if (m_fd < 0) {
        btl::LogErr("Could not create file [%s]: %s", m_temp.c_str(), std::strerror(errno));
        m_temp.clear();
        return false;
    }
    // A replaced file keeps the permissions its administrator gave it.
    struct stat st;
    if (::stat(m_target.c_str(), &st) == 0) (void)::fchmod(m_fd, st.st_mode & 07777);
    return true;
}

void CReplacingTextFile::Write(std::string_view text) {
    if (m_fd < 0 || m_failed) return;
    size_t start = 0;
    while (start < text.size()) {
        const void* hit = std::memchr(text.data() + start, '\n', text.size() - start);
        const size_t end = hit ? static_cast<const char*>(hit) - text.data() : text.size();
        m_buffer.append(text.data() + start, end - start);
        if (hit != nullptr) m_buffer.append("\r\n", 2);
        start = end + (hit ? 1 : 0);
        if (m_buffer.size() >= kBufferBytes) Flush();
    }
}

void CReplacingTextFile::Write(char c) {
    if (m_fd < 0 || m_failed) return;
    if (c == '\n')
        m_buffer.append("\r\n", 2);
    else
        m_buffer.push_back(c);
    if (m_buffer.size() >= kBufferBytes) Flush();
}

void CReplacingTextFile::Flush() {
    size_t done = 0;
    while (done < m_buffer.size() && !m_failed) {
        const ssize_t n = ::write(m_fd, m_buffer.data() + done, m_buffer.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            btl::LogErr("Could not write file [%s]: %s", m_temp.c_str(),
                        std::strerror(n < 0 ? errno : ENOSPC));
            m_failed = true;
        } else {
            done += static_cast<size_t>(n);
        }
    }
    m_buffer.clear();
}

bool CReplacingTextFile::Commit() {
    if (m_fd < 0) return false;
    Flush();
    if (!m_failed && ::fsync(m_fd) != 0) {
        btl::LogErr("Could not write file [%s]: %s", m_temp.c_str(), std::strerror(errno));
        m_failed = true;
    }
    const int fd = m_fd;
    m_fd = -1;
    if (::close(fd) != 0 && !m_failed) {
        btl::LogErr("Could not write file [%s]: %s", m_temp.c_str(), std::strerror(errno));
        m_failed = true;
    }
    if (!m_failed && ::rename(m_temp.c_str(), m_target.c_str()) != 0) {
        btl::LogErr("Could not replace file [%s]: %s", m_target.c_str(), std::strerror(errno));
        m_failed = true;
    }
    if (m_failed) {
        ::unlink(m_temp.c_str());
        m_temp.clear();
        return false;
    }
    m_temp.clear();
    // The rename itself survives a crash once the folder is synced.
    const int dir = ::open(FolderOf(m_target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        (void)::fsync(dir);
        ::close(dir);
    }
    return true;
}

void CReplacingTextFile::Abandon() {
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_temp.empty()) {
        ::unlink(m_temp.c_str());
        m_temp.clear();
    }
    m_buffer.clear();
}
