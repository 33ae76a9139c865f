// Provisional logging: entries go to standard error until the rolling log files are built.
#include "Brantel/BTLLogging.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

#include "Brantel/BTLStringUtils.h"
#include "Brantel/ExitCodes.h"

namespace btl {
namespace {
std::mutex g_mutex;
int g_level = 4;
bool g_proto = false;
bool g_init = false;
bool g_suppressFatal = false;
uint64_t g_maxSize = 10485760;

void Write(const char* level, const char* format, va_list args) {
    std::string text;
    VFormatString(text, format, args);
    std::lock_guard<std::mutex> lock(g_mutex);
    std::fprintf(stderr, "%s\t\t%s\r\n\r\n", level, text.c_str());
}
}  // namespace

class BTLLoggingMutex {};

void InitializeLoggingDir(const char*, bool, const char*, bool suppressFatal, bool) {
    g_suppressFatal = suppressFatal;
    g_init = true;
}
void InitializeLoggingEx(const char* a, bool b, bool s) {
    InitializeLoggingDir(a, b, "", s, true);
}
void InitializeLogging(const char* a) {
    InitializeLoggingEx(a, false, false);
}
bool IsLoggingInitialized() {
    return g_init;
}
void ShutdownLogging() {
    g_init = false;
}
void SetMaxLogSize(uint64_t bytes) {
    g_maxSize = bytes;
}
uint64_t GetMaxLogSize() {
    return g_maxSize;
}
void SetLoggingLevel(int level) {
    g_level = level < 3 ? 3 : (level > 6 ? 6 : level);
}
bool SetLoggingLevelStr(const char*) {
    return false;
}
int GetLoggingLevel() {
    return g_level;
}

#define BTL_LOG_FN(Name, Label, Cond)    \
    void Name(const char* format, ...) { \
        if (!(Cond)) return;             \
        va_list args;                    \
        va_start(args, format);          \
        Write(Label, format, args);      \
        va_end(args);                    \
    }
BTL_LOG_FN(LogDbg, "Dbg", g_level == 6)
BTL_LOG_FN(LogMsg, "Mesg", g_level >= 5)
BTL_LOG_FN(LogWarn, "Warn", g_level >= 4)
BTL_LOG_FN(LogErr, "Error", true)
BTL_LOG_FN(LogInfo, "Info", true)
BTL_LOG_FN(LogProto, "Proto", g_proto)
BTL_LOG_FN(LogException, "Exception", true)

void LogFatal(const char* format, ...) {
    va_list args;
    va_start(args, format);
    Write(g_suppressFatal ? "Error" : "Fatal", format, args);
    va_end(args);
    if (!g_suppressFatal) std::_Exit(ExitStatusOf(kExitFatal));
}
void LogAbort(const char* format, ...) {
    va_list args;
    va_start(args, format);
    Write(g_suppressFatal ? "Error" : "Abort", format, args);
    va_end(args);
    if (!g_suppressFatal) std::_Exit(ExitStatusOf(kExitAbort));
}
void LogExceptionFinal(const char*) {}
void SetProtoLogging(bool on) {
    g_proto = on;
}
bool IsProtoLoggingEnabled() {
    return g_proto;
}
bool IsFatalLoggingSuppressed() {
    return g_suppressFatal;
}
LoggingProc SetLoggingProc(LoggingProc) {
    return nullptr;
}
LoggingProc SetLoggingProc(LoggingProc, uint64_t&) {
    return nullptr;
}
BTLLoggingMutex* GetLoggingMutex() {
    return nullptr;
}
bool LockLoggingMutex(BTLLoggingMutex*, uint32_t) {
    return true;
}
void UnlockLoggingMutex(BTLLoggingMutex*) {}

}  // namespace btl
