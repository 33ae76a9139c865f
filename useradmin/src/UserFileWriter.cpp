// Writing the user file: the document, and the lock file protocol that keeps watching processes
// from loading a file that is being written.

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <sstream>

#include "Brantel/BTLLogging.h"
#include "UserAdmin/UserConfig.h"

namespace nvl::permissions::edit {
namespace {

constexpr mode_t kPrivateMode = 0600;  // the hashes in the file answer challenges

// Holds the lock file: created (or opened when a process that ended left it behind) with mode
// 0600 and locked exclusively; deleted and closed on destruction.
class LockFileHolder {
public:
    explicit LockFileHolder(const std::string& path) : m_path(path) {
        // A writer that unlinks the lock file just after we opened it leaves us holding a lock on
        // a file nobody sees: lock the file that the path names, trying again when it changed.
        for (int attempt = 0; attempt < 3; ++attempt) {
            m_fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, kPrivateMode);
            if (m_fd < 0) break;
            if (::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
                Close();
                break;
            }
            struct stat held {};
            struct stat named {};
            if (::fstat(m_fd, &held) == 0 && ::stat(path.c_str(), &named) == 0 &&
                held.st_dev == named.st_dev && held.st_ino == named.st_ino) {
                return;
            }
            Close();
            errno = EAGAIN;
        }
        m_error = errno;
    }
    ~LockFileHolder() {
        if (m_fd >= 0) {
            ::unlink(m_path.c_str());
            Close();
        }
    }
    LockFileHolder(const LockFileHolder&) = delete;
    LockFileHolder& operator=(const LockFileHolder&) = delete;

    bool Held() const { return m_fd >= 0; }
    int Error() const { return m_error; }

private:
    void Close() {
        ::close(m_fd);
        m_fd = -1;
    }

    std::string m_path;
    int m_fd = -1;
    int m_error = 0;
};

bool WriteAll(int fd, const std::string& data) {
    size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

// Writes `data` to a temporary file beside `target` and renames it over `target`, so that a
// crash or a full disk never leaves a short file. false when any step failed.
bool ReplaceFile(const std::string& target, const std::string& data) {
    std::string temp = target + ".XXXXXX";
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);  // mode 0600
    if (fd < 0) return false;
    const bool written = ::fchmod(fd, kPrivateMode) == 0 && WriteAll(fd, data) && ::fsync(fd) == 0;
    const bool closed = ::close(fd) == 0;
    if (!written || !closed || ::rename(temp.c_str(), target.c_str()) != 0) {
        ::unlink(temp.c_str());
        return false;
    }
    return true;
}

}  // namespace

void CUserConfig::WriteXML(std::ostream& out) const {
    out << "<?xml version='1.0' encoding='UTF-8'?>\n";
    out << "<plxuserconfig>\n";
    for (const auto& entry : m_userGroups) entry.second->WriteXML(out);
    for (const auto& entry : m_users) entry.second->WriteXML(out);
    out << "</plxuserconfig>\n";
    out.flush();
}

void CUserConfig::WriteString(std::string& out) const {
    btl::BTLCriticalSectionLock lock(m_critSect);
    std::ostringstream stream;
    WriteXML(stream);
    out = stream.str();
}

bool CUserConfig::WriteFile(const std::string* path) {
    btl::BTLCriticalSectionLock lock(m_critSect);
    const std::string& target = path != nullptr ? *path : m_userFile;
    LockFileHolder lockFile(m_lockFile);
    if (!lockFile.Held()) {
        btl::LogErr("Could not create lock file %s [%s]", m_lockFile.c_str(),
                    std::strerror(lockFile.Error()));
        return false;
    }
    std::string document;
    WriteString(document);
    // The file keeps carriage return and line feed at each line end.
    std::string data;
    data.reserve(document.size() + document.size() / 16);
    for (char c : document) {
        if (c == '\n') data += '\r';
        data += c;
    }
    const bool written = ReplaceFile(target, data);
    CryptoPP::SecureWipeBuffer(data.data(), data.size());
    CryptoPP::SecureWipeBuffer(document.data(), document.size());
    if (!written) {
        btl::LogErr("Failed to write user definition file [%s]", target.c_str());
        return false;
    }
    btl::LogInfo("Wrote user definition file [%s]", target.c_str());
    return true;
}

}  // namespace nvl::permissions::edit
