// Process logging: initialisation, settings, level functions and callbacks.
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include <unistd.h>

#include "Brantel/BTLLogging.h"
#include "Brantel/BTLProcessUtils.h"
#include "Brantel/ExitCodes.h"
#include "logging/LogState.h"
#include "platform/FatalNotice.h"

namespace btl {

using namespace logging_internal;

namespace {

// A configured '\' separator is read as '/'; an empty folder is the current one.
std::string FolderText(const char* folder) {
    std::string text = folder != nullptr ? folder : "";
    for (char& c : text) {
        if (c == '\\') c = '/';
    }
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    return text.empty() ? std::string(".") : text;
}

void CopyCut(char* out, size_t size, const char* text) {
    std::snprintf(out, size, "%s", text != nullptr ? text : "");
}

}  // namespace

void InitializeLoggingDir(const char* appName, bool messageBoxes, const char* folder,
                          bool suppressFatal, bool noFile) {
    LogState& st = State();
    Lock(UINT32_MAX);
    // These three follow the latest call, also when logging already runs.
    st.messageBoxes.store(messageBoxes, std::memory_order_relaxed);
    st.suppressFatal.store(suppressFatal, std::memory_order_relaxed);
    CopyCut(st.appName, sizeof st.appName, appName);
    if (st.initialised.load(std::memory_order_relaxed)) {
        Unlock();
        return;
    }
    const std::string dir = FolderText(folder);
    const char* app = st.appName;
    std::snprintf(st.currentPath, sizeof st.currentPath, "%s/%s_Current.log", dir.c_str(), app);
    std::snprintf(st.archivePath, sizeof st.archivePath, "%s/%s_Archive.log", dir.c_str(), app);
    std::snprintf(st.intermedPath, sizeof st.intermedPath, "%s/%s_Intermed.log", dir.c_str(), app);
    st.level.store(LOG_LEVEL_WARN, std::memory_order_relaxed);
    if (!noFile) {
        CreateLogFolders(dir.c_str());
        if (!OpenCurrentFile(st)) {
            platform::WriteFatalNotice(st.appName,
                                       "Failed to create event log file, cannot continue.");
            std::fflush(nullptr);
            ::_exit(ExitStatusOf(kExitFatal));
        }
    }
    st.initialised.store(true, std::memory_order_release);
    Unlock();
}

void InitializeLoggingEx(const char* appName, bool messageBoxes, bool suppressFatal) {
    std::string folder = GetInstallRootPath();
    if (folder.empty() || folder.back() != '/') folder += '/';
    folder += "Logs";
    InitializeLoggingDir(appName, messageBoxes, folder.c_str(), suppressFatal, false);
}

void InitializeLogging(const char* appName) {
    InitializeLoggingEx(appName, false, false);
}

bool IsLoggingInitialized() {
    return State().initialised.load(std::memory_order_acquire);
}

void ShutdownLogging() {
    LogState& st = State();
    Lock(UINT32_MAX);
    if (st.initialised.load(std::memory_order_relaxed)) {
        st.initialised.store(false, std::memory_order_release);
        const int fd = st.fd.exchange(-1, std::memory_order_relaxed);
        if (fd >= 0) ::close(fd);
    }
    Unlock();
}

void SetMaxLogSize(uint64_t bytes) {
    State().maxSize.store(bytes < 1000 ? 1000 : (bytes > kStartupMaxSize ? kStartupMaxSize : bytes),
                          std::memory_order_relaxed);
}

uint64_t GetMaxLogSize() {
    return State().maxSize.load(std::memory_order_relaxed);
}

void SetLoggingLevel(int level) {
    State().level.store(level < LOG_LEVEL_INFO
                            ? LOG_LEVEL_INFO
                            : (level > LOG_LEVEL_DEBUG ? LOG_LEVEL_DEBUG : level),
                        std::memory_order_relaxed);
}

bool SetLoggingLevelStr(const char* name) {
    if (name == nullptr) return false;
    if (std::strcmp(name, "Debug") == 0) {
        SetLoggingLevel(LOG_LEVEL_DEBUG);
    } else if (std::strcmp(name, "Verbose") == 0) {
        SetLoggingLevel(LOG_LEVEL_MESG);
    } else if (std::strcmp(name, "Normal") == 0) {
        SetLoggingLevel(LOG_LEVEL_WARN);
    } else {
        return false;
    }
    return true;
}

int GetLoggingLevel() {
    return State().level.load(std::memory_order_relaxed);
}

void SetProtoLogging(bool on) {
    State().proto.store(on, std::memory_order_relaxed);
}
bool IsProtoLoggingEnabled() {
    return State().proto.load(std::memory_order_relaxed);
}
bool IsFatalLoggingSuppressed() {
    return State().suppressFatal.load(std::memory_order_relaxed);
}

// Level filtering happens before any formatting.
#define BTL_LOG_FUNCTION(Name, Level, Condition) \
    void Name(const char* format, ...) {         \
        if (!(Condition)) return;                \
        va_list args;                            \
        va_start(args, format);                  \
        WriteEntry(Level, format, args);         \
        va_end(args);                            \
    }

BTL_LOG_FUNCTION(LogDbg, LOG_LEVEL_DEBUG, GetLoggingLevel() == LOG_LEVEL_DEBUG)
BTL_LOG_FUNCTION(LogMsg, LOG_LEVEL_MESG, GetLoggingLevel() >= LOG_LEVEL_MESG)
BTL_LOG_FUNCTION(LogWarn, LOG_LEVEL_WARN, GetLoggingLevel() >= LOG_LEVEL_WARN)
BTL_LOG_FUNCTION(LogErr, LOG_LEVEL_ERROR, true)
BTL_LOG_FUNCTION(LogInfo, LOG_LEVEL_INFO, true)
BTL_LOG_FUNCTION(LogProto, LOG_LEVEL_PROTO, IsProtoLoggingEnabled())

#undef BTL_LOG_FUNCTION

LoggingProc SetLoggingProc(LoggingProc proc) {
    uint64_t slot = 0;
    return SetLoggingProc(proc, slot);
}

LoggingProc SetLoggingProc(LoggingProc proc, uint64_t& slot) {
    LogState& st = State();
    // Callers normally hold the mutex already; taking it again (it is recursive) keeps the list
    // consistent for those that do not.
    Lock(UINT32_MAX);
    if (slot == kNewLoggingSlot) slot = st.callbackCount < 2 ? 1 : st.callbackCount;
    if (slot >= kMaxCallbackSlots) {
        Unlock();
        LogErr("LOGIC ERROR: logging callback slot %llu is beyond the last slot %zu",
               static_cast<unsigned long long>(slot), kMaxCallbackSlots - 1);
        return nullptr;
    }
    while (st.callbackCount <= slot) st.callbacks[st.callbackCount++] = nullptr;
    const LoggingProc previous = st.callbacks[slot];
    st.callbacks[slot] = proc;
    if (proc == nullptr && slot != 0) {
        while (st.callbackCount > 1 && st.callbacks[st.callbackCount - 1] == nullptr) {
            --st.callbackCount;
        }
    }
    Unlock();
    return previous;
}

BTLLoggingMutex* GetLoggingMutex() {
    LogState& st = State();
    return st.initialised.load(std::memory_order_acquire) ? &st.mutex : nullptr;
}

bool LockLoggingMutex(BTLLoggingMutex* mutex, uint32_t timeout_ms) {
    return mutex != nullptr && Lock(timeout_ms);
}

void UnlockLoggingMutex(BTLLoggingMutex* mutex) {
    if (mutex != nullptr) Unlock();
}

}  // namespace btl
