#include "Brantel/BTLStatsLog.h"

#include <cerrno>
#include <chrono>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Brantel/BTLProcessUtils.h"
#include "Brantel/BTLStringUtils.h"

namespace btl {

namespace {

constexpr size_t kMaxNameInFile = 49;
constexpr size_t kMaxGuardName = 99;

// One file name for any log name: bytes outside [A-Za-z0-9._-] become %XX.
std::string EscapeName(const std::string& name) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (char c : name) {
        const auto u = static_cast<unsigned char>(c);
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
            c == '.' || c == '_' || c == '-') {
            out += c;
        } else {
            out += '%';
            out += kHex[u >> 4];
            out += kHex[u & 15];
        }
    }
    return out;
}

// An exclusive flock, waited for at most `timeout_ms`.
bool LockWithin(int fd, uint32_t timeout_ms) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    auto pause = std::chrono::milliseconds(1);
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
        if (errno != EWOULDBLOCK && errno != EINTR) return false;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(pause);
        if (pause < std::chrono::milliseconds(16)) pause *= 2;
    }
}

// g++ 12's thread sanitizer does not intercept pthread_mutex_clocklock, which a steady-clock
// try_lock_for uses: it misses the lock and reports the unlock as a fault. Its builds wait on
// the system clock (pthread_mutex_timedlock) instead.
bool TryLockFor(std::timed_mutex& mutex, std::chrono::milliseconds wait) {
#if defined(__SANITIZE_THREAD__)
    return mutex.try_lock_until(std::chrono::system_clock::now() + wait);
#else
    return mutex.try_lock_for(wait);
#endif
}

}  // namespace

BTLStatsLog::~BTLStatsLog() {
    if (!m_initialised) return;
    const bool claimed = Claim();
    if (m_fileFd >= 0) ::close(m_fileFd);
    m_fileFd = -1;
    if (claimed) Release();
    if (m_lockFd >= 0) ::close(m_lockFd);
    m_lockFd = -1;
}

void BTLStatsLog::Initialise(const char* name) {
    m_name = name != nullptr ? name : "";
    m_rootFolder = GetInstallRootPath();
    const std::string stats = m_rootFolder + "/Stats";
    ::mkdir(stats.c_str(), 0755);
    std::string guard;
    FormatString(guard, "Mtx%sStatsLog", m_name.c_str());
    if (guard.size() > kMaxGuardName) guard.resize(kMaxGuardName);
    const std::string lockPath = stats + "/." + EscapeName(guard) + ".lock";
    if (m_lockFd >= 0) ::close(m_lockFd);
    m_lockFd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    m_initialised = true;
}

bool BTLStatsLog::Claim() {
    const auto start = std::chrono::steady_clock::now();
    if (!TryLockFor(m_threads, std::chrono::milliseconds(kGuardWait_ms))) return false;
    // Without a lock file (a Stats folder that cannot be written) the log still serialises its
    // own threads; its lines cannot reach a file there anyway.
    if (m_lockFd < 0) return true;
    const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - start);
    const auto left = spent.count() >= kGuardWait_ms ? 0 : kGuardWait_ms - spent.count();
    if (LockWithin(m_lockFd, static_cast<uint32_t>(left))) return true;
    m_threads.unlock();
    return false;
}

void BTLStatsLog::Release() {
    if (m_lockFd >= 0) ::flock(m_lockFd, LOCK_UN);
    m_threads.unlock();
}

bool BTLStatsLog::UpdateTime(bool& minuteChanged, bool& hourChanged) {
    if (!Claim()) return false;
    const time_t now = ClockOrSystem(m_clock).GetTime();
    struct tm local {};
    localtime_r(&now, &local);
    if (local.tm_yday != m_dayOfYear || local.tm_year != m_year) {
        char week[32];
        std::strftime(week, sizeof week, "%Yw%W.txt", &local);
        const std::string fileName = m_name.substr(0, kMaxNameInFile) + "-" + week;
        if (fileName != m_fileName) {
            if (m_fileFd >= 0) ::close(m_fileFd);
            m_fileFd = -1;
            m_fileName = fileName;
            OpenWeekFile();
        }
        m_dayOfYear = local.tm_yday;
        m_year = local.tm_year;
    }
    char prefix[50];
    std::strftime(prefix, sizeof prefix, "%d-%m-%Y,%H:%M:%S,", &local);
    m_timestampPrefix = prefix;
    hourChanged = local.tm_hour != m_hour;
    m_hour = local.tm_hour;
    minuteChanged = local.tm_min != m_minute;
    m_minute = local.tm_min;
    Release();
    return true;
}

void BTLStatsLog::OpenWeekFile() {
    if (m_fileFd >= 0) return;
    if (m_rootFolder.empty()) m_rootFolder = GetInstallRootPath();
    const std::string stats = m_rootFolder + "/Stats";
    ::mkdir(stats.c_str(), 0755);  // one level; a failure shows as a file that cannot be opened
    const std::string path = stats + "/" + m_fileName;
    // O_APPEND: every line goes to the end of the file as it is at that moment.
    m_fileFd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
}

bool BTLStatsLog::Write(const char* item, const char* value) {
    if (!Claim()) return false;
    if (m_hour == -1) {
        Release();
        return false;
    }
    std::string line;
    FormatString(line, "%s%s,%s\r\n", m_timestampPrefix.c_str(), item != nullptr ? item : "",
                 value != nullptr ? value : "");
    if (m_fileFd >= 0) {
        size_t done = 0;
        while (done < line.size()) {
            const ssize_t n = ::write(m_fileFd, line.data() + done, line.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            done += static_cast<size_t>(n);
        }
    }
    Release();
    return true;
}

bool BTLStatsLog::Write(const char* item, int value) {
    std::string text;
    FormatString(text, "%d", value);
    return Write(item, text.c_str());
}

}  // namespace btl
