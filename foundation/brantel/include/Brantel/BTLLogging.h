#pragma once

// Process logging: one rolling log per process, written by level through printf-style
// functions. The state is process-wide and lives in the Brantel library, so every module of a
// process writes to the same files. Formats use the system's printf dialect: "%I64d", "%Iu"
// and "%I32d" are rewritten to the C library's forms before formatting.
//
// Files, for application name A in folder D: "D/A_Current.log" receives the entries,
// "D/A_Archive.log" holds the previous generation, "D/A_Intermed.log" exists only during a
// roll-over. An entry is "<Level>\t\tHH:MM:SS.mmm\tDD/MM/YYYY\r\n", the message text (header
// and text cut to 15,992 characters together) and "\r\n\r\n", in local time. The current file
// rolls over when it has reached the maximum size (the first five writes of a process compare
// with 524,288,000 bytes instead), at most once a minute.
//
// Any thread may log. Entries are serialised by the logging mutex and dropped silently when
// it cannot be had within 3,000 ms. Level filtering happens before any formatting, and writing
// an entry allocates nothing. Before initialisation (and after ShutdownLogging) entries are
// ignored.
//
// Where the fatal paths would show a message box, the box text goes to standard error and the
// system log (syslog, identity = application name) instead, and nobody waits for it.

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
// Callbacks run on the writing thread while the logging mutex is held, in slot order, before
// the file write. A callback may log: that entry goes to the file but to no callback.
using LoggingProc = void (*)(int level, int64_t time, const char* text);

// The slot value that asks SetLoggingProc to choose a new slot.
inline constexpr uint64_t kNewLoggingSlot = 0xFFFF;

class BTLLoggingMutex;

// Starts logging for the process into `folder` ('\' read as '/'; missing folders are created).
// The message-box and fatal-suppression flags and the application name (cut to 259
// characters) follow every call; the rest only the first one after start or shutdown, which
// also sets the level to 4. `noFile`: entries reach only the callbacks. When the current file
// cannot be opened, the process ends with exit code 57005 after "Failed to create event log
// file, cannot continue." on standard error and in the system log.
void InitializeLoggingDir(const char* appName, bool messageBoxes, const char* folder,
                          bool suppressFatal, bool noFile);
// InitializeLoggingDir into "<GetInstallRootPath()>/Logs", with a file.
void InitializeLoggingEx(const char* appName, bool messageBoxes, bool suppressFatal);
// InitializeLoggingEx without message boxes or fatal suppression.
void InitializeLogging(const char* appName);
bool IsLoggingInitialized();
// Closes the file. The callbacks, the flags and the roll-over state stay for a new start.
void ShutdownLogging();

// The roll-over size in bytes, clamped to 1,000 ... 524,288,000 (default 10,485,760).
void SetMaxLogSize(uint64_t bytes);
uint64_t GetMaxLogSize();
// Clamped to 3 ... 6: 4 "Normal" (default), 5 "Verbose", 6 "Debug".
void SetLoggingLevel(int level);
// "Debug", "Verbose" or "Normal" (exact case) set the level and return true; anything else
// changes nothing and returns false.
bool SetLoggingLevelStr(const char* name);
int GetLoggingLevel();

// Error and Info always; Warn from level 4, Mesg from level 5, Dbg only at level 6; Proto when
// protocol logging is on, whatever the level (protocol entries never reach callbacks).

void LogDbg(const char* format, ...) __attribute__((format(printf, 1, 2)));
void LogMsg(const char* format, ...) __attribute__((format(printf, 1, 2)));
void LogWarn(const char* format, ...) __attribute__((format(printf, 1, 2)));
void LogErr(const char* format, ...) __attribute__((format(printf, 1, 2)));
void LogInfo(const char* format, ...) __attribute__((format(printf, 1, 2)));
void LogProto(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Writes a "Fatal" entry, syncs the file and ends the process with exit code 57005 (status
// 173), with the notice "<app> : Fatal Error.\n<message>" when message boxes are on (or when
// logging was never initialised, so that the reason is not lost). With fatal logging
// suppressed it writes an "Error" entry and returns.
void LogFatal(const char* format, ...) __attribute__((format(printf, 1, 2)));
// As LogFatal, with an "Abort" entry, exit code 44013 (status 237) and always the notice
// "<app> : Program Aborted.\n<message>".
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
