#pragma once

// Process logging: one rolling log per process, written by level through printf-style
// functions. The state is process-wide and lives in the Brantel library, so every module of a
// process writes to the same files. Formats use the system's printf dialect: "%I64d", "%Iu"
// and "%I32d" are rewritten to the C library's forms before formatting.
//
// Files, for application name A in folder D: "D/A_Current.log" receives the entries,
// "D/A_Archive.log" holds the previous generation, "D/A_Intermed.log" exists only during a
// roll-over.

#include <cstdint>

namespace btl {

// Level numbers as logging callbacks receive them.
enum ELogLevel : int {
    LOG_LEVEL_ABORT = 0,
    LOG_LEVEL_FATAL = 1,
    LOG_LEVEL_ERROR = 2,
    LOG_LEVEL_INFO = 3,
    LOG_LEVEL_WARN = 4,
    LOG_LEVEL_MESG = 5,
    LOG_LEVEL_DEBUG = 6,
    LOG_LEVEL_PROTO = 7,
};

// A logging callback: (level number, seconds since 1970 UTC, message text without header).
// Callbacks run on the writing thread while the logging mutex is held.
using LoggingProc = void (*)(int level, int64_t time, const char* text);

// The slot value that asks SetLoggingProc to choose a new slot.
inline constexpr uint64_t kNewLoggingSlot = 0xFFFF;

class BTLLoggingMutex;

void InitializeLoggingDir(const char* appName, bool messageBoxes, const char* folder,
                          bool suppressFatal, bool noFile);
void InitializeLoggingEx(const char* appName, bool messageBoxes, bool suppressFatal);
void InitializeLogging(const char* appName);
bool IsLoggingInitialized();
void ShutdownLogging();

void SetMaxLogSize(uint64_t bytes);
uint64_t GetMaxLogSize();
void SetLoggingLevel(int level);
bool SetLoggingLevelStr(const char* name);
int GetLoggingLevel();

void LogDbg(const char* format, ...) __attribute__((format(printf, 1, 2)));
void LogMsg(const char* format, ...) __attribute__((format(printf, 1, 2)));
void LogWarn(const char* format, ...) __attribute__((format(printf, 1, 2)));
void LogErr(const char* format, ...) __attribute__((format(printf, 1, 2)));
void LogInfo(const char* format, ...) __attribute__((format(printf, 1, 2)));
void LogProto(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Writes a fatal entry and ends the process with exit code 57005, unless fatal logging is
// suppressed: then it writes an "Error" entry and returns.
void LogFatal(const char* format, ...) __attribute__((format(printf, 1, 2)));
// As LogFatal, with an "Abort" entry and exit code 44013.
void LogAbort(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Crash path only: writes the formatted text (at most 1,023 characters) straight into the log
// file and flushes it, without the mutex, a header or callbacks. Async-signal-safe as long as
// the format has no floating-point conversions.
void LogException(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Crash path only: the final crash notice (to standard error and syslog when message boxes
// are on). Does not end the process.
void LogExceptionFinal(const char* text);

void SetProtoLogging(bool on);
bool IsProtoLoggingEnabled();
bool IsFatalLoggingSuppressed();

// Installs `proc` in slot 0; returns the callback that held slot 0 before (or null).
LoggingProc SetLoggingProc(LoggingProc proc);
// Installs `proc` in `slot` (kNewLoggingSlot: a new slot, written back); returns the slot's
// previous callback (or null). Callers hold the logging mutex while they change callbacks.
LoggingProc SetLoggingProc(LoggingProc proc, uint64_t& slot);

// The logging mutex: one process-wide recursive mutex that serialises entries. Null before
// initialisation and after ShutdownLogging. Callers lock it around SetLoggingProc (waiting up
// to their own limit), so that a callback is never removed while an entry is handing it text.
BTLLoggingMutex* GetLoggingMutex();
// Waits for the logging mutex at most `timeout_ms`; false on time-out or a null mutex. The
// mutex is recursive: the holding thread may lock it again (and may log while holding it).
bool LockLoggingMutex(BTLLoggingMutex* mutex, uint32_t timeout_ms);
void UnlockLoggingMutex(BTLLoggingMutex* mutex);

// Holds the logging mutex for one scope, when it was obtained within `timeout_ms` (and logging
// is initialised); Owns() tells which.
class BTLLoggingMutexLock {
public:
    explicit BTLLoggingMutexLock(uint32_t timeout_ms)
        : mutex_(GetLoggingMutex()), owns_(LockLoggingMutex(mutex_, timeout_ms)) {}
    ~BTLLoggingMutexLock() {
        if (owns_) UnlockLoggingMutex(mutex_);
    }
    BTLLoggingMutexLock(const BTLLoggingMutexLock&) = delete;
    BTLLoggingMutexLock& operator=(const BTLLoggingMutexLock&) = delete;
    bool Owns() const { return owns_; }

private:
    BTLLoggingMutex* mutex_;
    bool owns_;
};

}  // namespace btl
