#include "HTTPRequestLogger.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>

#include "Brantel/BTLLogging.h"
#include "Brantel/BTLPath.h"
#include "Brantel/BTLStringUtils.h"

namespace btl {

namespace {

constexpr size_t kDefaultMaxSizeMB = 50;
constexpr uint64_t kBytesPerMB = 1048576;

// The user part of "user:password"; "-" without a ':'. Control characters become '?', so that
// a peer cannot forge log lines through its credentials.
std::string UserName(const std::string& credentials) {
    const size_t colon = credentials.find(':');
    if (colon == std::string::npos) return "-";
    std::string user = credentials.substr(0, colon);
    for (char& c : user) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
    }
    return user;
}

}  // namespace

BTLHTTPServer::CRequestLogger::CRequestLogger(const std::string& path, size_t maxSizeMB)
    : m_path(path) {
    if (maxSizeMB == 0) {
        LogErr(
            "Invalid logging file size [%zu] passed to the HTTP Request Logger. Defaulting to "
            "50MB.",
            maxSizeMB);
        maxSizeMB = kDefaultMaxSizeMB;
    }
    m_maxSizeBytes = static_cast<uint64_t>(maxSizeMB) * kBytesPerMB;
    BTLPath parts;
    parts.Split(path);
    parts.ext = "bak";
    m_backupPath = parts.Make();
}

BTLHTTPServer::CRequestLogger::~CRequestLogger() {
    if (m_fd >= 0) close(m_fd);
}

bool BTLHTTPServer::CRequestLogger::Open() {
    if (m_fd >= 0) close(m_fd);
    m_fd = open(m_path.c_str(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    return m_fd >= 0;
}

void BTLHTTPServer::CRequestLogger::Log(const std::string& remoteAddress,
                                        const std::string& credentials, const std::string& target,
                                        int status, uint64_t bytesWritten) {
    if (m_fd < 0) return;
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    std::tm tm{};
    localtime_r(&now.tv_sec, &tm);
    std::string line;
    FormatString(line, "%s %s [%02d:%02d:%02d.%03d %02d/%02d/%02d] \"%s\" %d %u\r\n",
                 remoteAddress.c_str(), UserName(credentials).c_str(), tm.tm_hour, tm.tm_min,
                 tm.tm_sec, static_cast<int>(now.tv_nsec / 1000000), tm.tm_mday, tm.tm_mon + 1,
                 tm.tm_year + 1900, target.c_str(), status, static_cast<uint32_t>(bytesWritten));
    size_t done = 0;
    while (done < line.size()) {
        const ssize_t n = write(m_fd, line.data() + done, line.size() - done);
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    struct stat st {};
    if (fstat(m_fd, &st) == 0 && static_cast<uint64_t>(st.st_size) >= m_maxSizeBytes) RollOver();
}

void BTLHTTPServer::CRequestLogger::RollOver() {
    fsync(m_fd);
    close(m_fd);
    m_fd = -1;
    unlink(m_backupPath.c_str());
    // When the rename fails the log goes on at the end of the old file.
    rename(m_path.c_str(), m_backupPath.c_str());
    Open();
}

}  // namespace btl
