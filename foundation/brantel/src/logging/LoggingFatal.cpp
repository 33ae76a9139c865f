// Process logging: the paths that end the process, and the crash path.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include <unistd.h>

#include "Brantel/BTLLogging.h"
#include "Brantel/BTLStringUtils.h"
#include "Brantel/ExitCodes.h"
#include "logging/LogState.h"
#include "platform/FatalNotice.h"

namespace btl {

using namespace logging_internal;

namespace {

inline constexpr size_t kNoticeSize = 1024;
inline constexpr size_t kExceptionTextSize = 1024;
inline constexpr size_t kExceptionNameSize = 100;

// The process is ending, so these two are used without the mutex.
char g_noticeText[kNoticeSize];
char g_noticeFormat[kNoticeSize];

// "<app> : <what>\n<message>", cut to 1,023 characters, to standard error and the system log.
void WriteNotice(const char* what, const char* format, va_list args) {
    LogState& st = State();
    std::snprintf(g_noticeText, sizeof g_noticeText, "%s : %s\n", st.appName, what);
    const size_t used = std::strlen(g_noticeText);
    const char* fmt = RewritePrintfDialect(format, g_noticeFormat, sizeof g_noticeFormat);
    if (fmt == nullptr) fmt = format;  // cut texts only: an over-long dialect format stays as is
    std::vsnprintf(g_noticeText + used, sizeof g_noticeText - used, fmt, args);
    platform::WriteFatalNotice(st.appName, g_noticeText);
}

[[noreturn]] void EndProcess(int code) {
    LogState& st = State();
    SyncFile();
    const int fd = st.fd.exchange(-1, std::memory_order_relaxed);
    if (fd >= 0) ::close(fd);
    std::fflush(nullptr);
    // _exit: other threads keep running until the end, so no static destructor may run under
    // them; the log is already on disk.
    ::_exit(ExitStatusOf(code));
}

// The common path of LogFatal and LogAbort: an "Error" entry when fatal logging is suppressed;
// otherwise the entry of `level`, the notice "<app> : <what>\n<message>" (when message boxes
// are on, or always with `noticeAlways`) and the end of the process with `code`.
void FatalEntry(int level, const char* what, bool noticeAlways, int code, const char* format,
                va_list args) {
    if (IsFatalLoggingSuppressed()) {
        WriteEntry(LOG_LEVEL_ERROR, format, args);
        return;
    }
    LogState& st = State();
    const bool initialised = st.initialised.load(std::memory_order_acquire);
    va_list entryArgs;
    va_copy(entryArgs, args);
    WriteEntry(level, format, entryArgs);
    va_end(entryArgs);
    SyncFile();
    // Without a log the notice is the only trace of why the process ended.
    if (noticeAlways || !initialised || st.messageBoxes.load(std::memory_order_relaxed)) {
        WriteNotice(what, format, args);
    }
    EndProcess(code);
}

}  // namespace

void LogFatal(const char* format, ...) {
    va_list args;
    va_start(args, format);
    FatalEntry(LOG_LEVEL_FATAL, "Fatal Error.", false, kExitFatal, format, args);
    va_end(args);
}

void LogAbort(const char* format, ...) {
    va_list args;
    va_start(args, format);
    FatalEntry(LOG_LEVEL_ABORT, "Program Aborted.", true, kExitAbort, format, args);
    va_end(args);
}

void LogException(const char* format, ...) {
    // Stack buffers only: the crash path may run on any thread, in a signal handler.
    char text[kExceptionTextSize];
    char rewritten[kExceptionTextSize];
    const char* fmt = RewritePrintfDialect(format, rewritten, sizeof rewritten);
    if (fmt == nullptr) fmt = format;
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(text, sizeof text, fmt, args);
    va_end(args);
    if (n <= 0) return;
    const size_t len =
        static_cast<size_t>(n) < sizeof text ? static_cast<size_t>(n) : sizeof text - 1;
    const int fd = State().fd.load(std::memory_order_relaxed);
    if (fd < 0) return;
    platform::WriteAll(fd, text, len);
    ::fsync(fd);
}

void LogExceptionFinal(const char* text) {
    LogState& st = State();
    if (!st.messageBoxes.load(std::memory_order_relaxed)) return;
    char name[kExceptionNameSize] = "";
    platform::AppendCut(name, sizeof name, text != nullptr ? text : "");
    char notice[kNoticeSize] = "";
    platform::AppendCut(notice, sizeof notice, st.appName);
    platform::AppendCut(notice, sizeof notice, " : Fatal Error : an exception [");
    platform::AppendCut(notice, sizeof notice, name);
    platform::AppendCut(notice, sizeof notice, "] occurred.");
    platform::WriteFatalNotice(st.appName, notice);
}

}  // namespace btl
