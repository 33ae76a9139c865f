#pragma once

// The process-wide logging state shared by the logging sources. Everything here is constant-
// initialised (no work before main) and never destroyed, so that threads still logging while
// the process ends never touch a destroyed object.

#include <atomic>
#include <climits>
#include <cstdarg>
#include <cstddef>
#include <cstdint>

#include <pthread.h>

#include "Brantel/BTLLogging.h"

namespace btl {

class BTLLoggingMutex {
public:
    pthread_mutex_t mutex = PTHREAD_RECURSIVE_MUTEX_INITIALIZER_NP;
};

namespace logging_internal {

inline constexpr size_t kEntryBufferSize = 16000;
inline constexpr size_t kMaxHeaderAndText = 15992;  // the entry without its closing CR LF pairs
inline constexpr size_t kMaxAppName = 259;
inline constexpr size_t kMaxCallbackSlots = 256;
inline constexpr uint64_t kStartupMaxSize = 524288000;
inline constexpr uint64_t kDefaultMaxSize = 10485760;
inline constexpr uint32_t kRollOverInterval_ms = 60000;
inline constexpr uint32_t kEntryWait_ms = 3000;
inline constexpr uint32_t kSizeCheckInterval = 64;
// Entries written from inside a logging callback use the second buffer and reach no callback;
// deeper nesting is dropped.
inline constexpr int kEntryBuffers = 2;

struct LogState {
    BTLLoggingMutex mutex;
    std::atomic<bool> initialised{false};
    std::atomic<int> level{4};
    std::atomic<bool> proto{false};
    std::atomic<bool> suppressFatal{false};
    std::atomic<bool> messageBoxes{false};
    std::atomic<uint64_t> maxSize{kDefaultMaxSize};
    // Read without the mutex by the crash path, so it is atomic; changed under the mutex.
    std::atomic<int> fd{-1};

    // Under the mutex.
    char appName[kMaxAppName + 1] = {};
    char currentPath[PATH_MAX] = {};
    char archivePath[PATH_MAX] = {};
    char intermedPath[PATH_MAX] = {};
    uint64_t startupCountdown = 5;
    uint32_t lastRollOverTick = 0;
    // The current file's size as this process last saw it plus what it wrote since; read back
    // from the file when it reaches the threshold and every kSizeCheckInterval writes, so that
    // writes of other processes to the same file count too.
    uint64_t knownSize = 0;
    uint32_t writesSinceSizeCheck = 0;
    int depth = 0;
    LoggingProc callbacks[kMaxCallbackSlots] = {};
    size_t callbackCount = 0;
    char entry[kEntryBuffers][kEntryBufferSize] = {};
    char format[kEntryBuffers][1024] = {};
};

LogState& State();

// Milliseconds since 1970 UTC and the 32-bit tick, through the seam that tests can drive.
int64_t NowWall_ms();
uint32_t NowTick();

bool Lock(uint32_t timeout_ms);
void Unlock();

// Writes one entry of `level` (level filtering is the caller's). Returns after the file write,
// or at once when logging is not initialised or the mutex is not obtained in time.
void WriteEntry(int level, const char* format, va_list args);

// Opens (or creates) the current log file for appending as the state's file; false on
// failure (the state then has no file).
bool OpenCurrentFile(LogState& st);
// Creates the missing folders of `folder`, outermost first; failures show when the file is
// opened.
void CreateLogFolders(const char* folder);

// Syncs the open log file to disk (fatal paths).
void SyncFile();

}  // namespace logging_internal
}  // namespace btl
