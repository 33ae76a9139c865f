// Process logging: entries, levels, roll-over and callbacks. The fatal paths and the crash
// path live in LoggingFatal.cpp.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Brantel/BTLLogging.h"
#include "Brantel/BTLStringUtils.h"
#include "Brantel/BTLTick.h"
#include "logging/LogState.h"
#include "logging/LoggingClock.h"
#include "platform/FatalNotice.h"

namespace btl {
namespace logging_internal {
namespace {

constinit LogState g_state;

// Null: the system clock.
constinit std::atomic<const IClock*> g_clock{nullptr};

const char* const kLevelNames[] = {"Abort", "Fatal", "Error", "Info",
                                   "Warn",  "Mesg",  "Dbg",   "Proto"};

// Moves the current file aside once it has grown past the threshold, at most once a minute,
// keeping one archive generation. Called under the mutex after each file write.
void RollOverIfDue(LogState& st) {
    uint64_t threshold = st.maxSize.load(std::memory_order_relaxed);
    // A process's first few entries are measured against the start-up threshold, so that a
    // start-up burst never rolls away the previous run's last lines.
    if (st.startupCountdown > 0) {
        --st.startupCountdown;
        threshold = kStartupMaxSize;
    }
    const int fd = st.fd.load(std::memory_order_relaxed);
    if (fd < 0) return;
    // At most one roll-over a minute (and none in the first minute after system start). Asked
    // before the size, which a file past the threshold would otherwise read on every write.
    const uint32_t now = NowTick();
    if (TickDiff(now, st.lastRollOverTick) <= kRollOverInterval_ms) return;
    if (st.knownSize >= threshold || ++st.writesSinceSizeCheck >= kSizeCheckInterval) {
        struct stat info {};
        if (::fstat(fd, &info) != 0) return;
        st.knownSize = static_cast<uint64_t>(info.st_size);
        st.writesSinceSizeCheck = 0;
    }
    if (st.knownSize < threshold) return;
    st.lastRollOverTick = now;
    ::fsync(fd);
    st.fd.store(-1, std::memory_order_relaxed);
    ::close(fd);

    ::unlink(st.intermedPath);
    if (::rename(st.currentPath, st.intermedPath) == 0) {
        ::unlink(st.archivePath);
        ::rename(st.intermedPath, st.archivePath);
    }
    // When the move failed the same file is opened again and keeps growing (appends only).
    OpenCurrentFile(st);
}

}  // namespace

LogState& State() {
    return g_state;
}

bool OpenCurrentFile(LogState& st) {
    const int fd = ::open(st.currentPath, O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    struct stat info {};
    st.knownSize = (fd >= 0 && ::fstat(fd, &info) == 0) ? static_cast<uint64_t>(info.st_size) : 0;
    st.writesSinceSizeCheck = 0;
    st.fd.store(fd, std::memory_order_relaxed);
    return fd >= 0;
}

// Creates the missing folders of `folder`, outermost first. Failures show when the file is
// opened.
void CreateLogFolders(const char* folder) {
    char path[PATH_MAX];
    std::snprintf(path, sizeof path, "%s", folder);
    size_t cuts[256];
    size_t count = 0;
    struct stat info {};
    while (path[0] != '\0' && ::stat(path, &info) != 0 && count < std::size(cuts)) {
        char* slash = std::strrchr(path, '/');
        cuts[count++] = std::strlen(path);
        if (slash == nullptr || slash == path) break;
        *slash = '\0';
    }
    std::snprintf(path, sizeof path, "%s", folder);
    while (count > 0) {
        const size_t len = cuts[--count];
        const char saved = path[len];
        path[len] = '\0';
        ::mkdir(path, 0755);
        path[len] = saved;
    }
}

int64_t NowWall_ms() {
    return ClockOrSystem(g_clock.load(std::memory_order_acquire)).GetUtcTime_ms();
}
uint32_t NowTick() {
    return ClockOrSystem(g_clock.load(std::memory_order_acquire)).GetTickCount();
}

bool Lock(uint32_t timeout_ms) {
    pthread_mutex_t* mutex = &g_state.mutex.mutex;
    if (pthread_mutex_trylock(mutex) == 0) return true;
    // timedlock measures against the real-time clock; a clock step during the wait only
    // lengthens or shortens this one wait.
    timespec deadline{};
    clock_gettime(CLOCK_REALTIME, &deadline);
    deadline.tv_sec += timeout_ms / 1000;
    deadline.tv_nsec += static_cast<long>(timeout_ms % 1000) * 1000000L;
    if (deadline.tv_nsec >= 1000000000L) {
        deadline.tv_sec += 1;
        deadline.tv_nsec -= 1000000000L;
    }
    int rc;
    do {
        rc = pthread_mutex_timedlock(mutex, &deadline);
    } while (rc == EINTR);
    return rc == 0;
}

void Unlock() {
    pthread_mutex_unlock(&g_state.mutex.mutex);
}

void WriteEntry(int level, const char* format, va_list args) {
    LogState& st = g_state;
    if (!st.initialised.load(std::memory_order_acquire)) return;
    if (!Lock(kEntryWait_ms)) return;  // dropped without a report, as a busy log must not block
    if (!st.initialised.load(std::memory_order_relaxed) || st.depth >= kEntryBuffers) {
        Unlock();
        return;
    }
    const int depth = st.depth++;
    char* const buf = st.entry[depth];

    const int64_t wall = NowWall_ms();
    const time_t secs = static_cast<time_t>(wall / 1000);
    struct tm local {};
    localtime_r(&secs, &local);
    const int header = std::snprintf(
        buf, kEntryBufferSize, "%s\t\t%02d:%02d:%02d.%03d\t%02d/%02d/%04d\r\n", kLevelNames[level],
        local.tm_hour, local.tm_min, local.tm_sec, static_cast<int>(wall % 1000), local.tm_mday,
        local.tm_mon + 1, local.tm_year + 1900);

    std::string longFormat;  // only for a dialect format longer than the process-wide buffer
    const char* fmt = RewritePrintfDialect(format, st.format[depth], sizeof st.format[depth]);
    if (fmt == nullptr) fmt = RewritePrintfDialect(format, longFormat);
    const size_t room = kMaxHeaderAndText - static_cast<size_t>(header);
    const int n = std::vsnprintf(buf + header, room + 1, fmt, args);
    const size_t textLen = n < 0 ? 0 : std::min(static_cast<size_t>(n), room);
    buf[header + textLen] = '\0';

    if (level <= LOG_LEVEL_DEBUG && depth == 0 && st.callbackCount > 0) {
        const int64_t now = NowWall_ms() / 1000;
        // Index by index: a callback may change the list (the mutex is recursive).
        for (size_t i = 0; i < st.callbackCount; ++i) {
            if (LoggingProc proc = st.callbacks[i]) proc(level, now, buf + header);
        }
    }

    std::memcpy(buf + header + textLen, "\r\n\r\n", 4);
    const int fd = st.fd.load(std::memory_order_relaxed);
    if (fd >= 0) {
        st.knownSize += platform::WriteAll(fd, buf, static_cast<size_t>(header) + textLen + 4);
        RollOverIfDue(st);
    }
    --st.depth;
    Unlock();
}

void SyncFile() {
    const int fd = g_state.fd.load(std::memory_order_relaxed);
    if (fd >= 0) ::fsync(fd);
}

}  // namespace logging_internal

using logging_internal::g_state;
using namespace logging_internal;

namespace logging_detail {

void SetLoggingClockForTesting(const IClock* clock) {
    logging_internal::g_clock.store(clock, std::memory_order_release);
}

void ResetRollOverStateForTesting() {
    Lock(UINT32_MAX);
    g_state.startupCountdown = 5;
    g_state.lastRollOverTick = 0;
    Unlock();
}

}  // namespace logging_detail
}  // namespace btl
