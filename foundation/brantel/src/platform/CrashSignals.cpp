#include "platform/CrashSignals.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>

#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "Brantel/BTLException.h"
#include "Brantel/BTLLogging.h"
#include "Brantel/BTLStringUtils.h"
#include "Brantel/ExitCodes.h"
#include "platform/CrashDumpWriter.h"
#include "platform/ExceptionCodes.h"

namespace btl::platform {

namespace {

constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGTRAP, SIGABRT};
constexpr size_t kSignalCount = sizeof kSignals / sizeof kSignals[0];
constexpr size_t kAltStackBytes = 128 * 1024;

// Process-wide crash state. Plain data with constant initialisation: the handler reads it
// without locks; writers (installation and removal) hold g_installMutex.
struct CrashState {
    std::atomic<bool> armed{false};
    std::atomic<bool> handlersInstalled{false};
    std::atomic<bool> translatorUsed{false};
    std::atomic<uint32_t> dumpType{0};
    char applicationName[128] = {};
    char productVersion[128] = {};
    char dumpPath[PATH_MAX] = {};
    struct sigaction previous[kSignalCount] = {};
};
constinit CrashState g_crash;
constinit std::mutex g_installMutex;
// The thread that is writing the crash record; 0 before any crash.
constinit std::atomic<long> g_crashingThread{0};

// Whether the thread translates faults into exceptions. Initial-exec TLS: reading it in the
// handler never allocates.
__attribute__((tls_model("initial-exec"))) thread_local bool t_translate = false;

// The alternate signal stack of a thread, released when the thread ends.
struct AltStack {
    void* memory = nullptr;
    ~AltStack() {
        if (memory == nullptr) return;
        stack_t off{};
        off.ss_flags = SS_DISABLE;
        ::sigaltstack(&off, nullptr);
        ::munmap(memory, kAltStackBytes);
    }
};
thread_local AltStack t_altStack;

void EnsureAltStack() {
    stack_t current{};
    if (::sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_DISABLE) == 0) return;
    void* memory = ::mmap(nullptr, kAltStackBytes, PROT_READ | PROT_WRITE,
                          MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
    if (memory == MAP_FAILED) return;
    stack_t stack{};
    stack.ss_sp = memory;
    stack.ss_size = kAltStackBytes;
    if (::sigaltstack(&stack, nullptr) != 0) {
        ::munmap(memory, kAltStackBytes);
        return;
    }
    t_altStack.memory = memory;
}

size_t SignalIndex(int signo) {
    for (size_t i = 0; i < kSignalCount; ++i) {
        if (kSignals[i] == signo) return i;
    }
    return kSignalCount;
}

[[noreturn]] void ThrowTranslated(uint32_t code, const void* context) {
    char address[24];
    std::snprintf(address, sizeof address, "%016llX",
                  static_cast<unsigned long long>(ContextInstructionPointer(context)));
    std::string text;
    if (const ExceptionCodeInfo* known = FindExceptionCode(code)) {
        FormatString(text, "%s at address %s (%s)", known->name, address, known->description);
    } else {
        FormatString(text, "Unknown exception (%08x) at address %s", code, address);
    }
    throw BTLSEHException(text);
}

[[noreturn]] void CrashPath(int signo, siginfo_t* info, void* context, uint32_t code) {
    const long self = ::syscall(SYS_gettid);
    long expected = 0;
    if (!g_crashingThread.compare_exchange_strong(expected, self)) {
        if (expected == self) ::_exit(ExitStatusOf(kExitFatal));  // a fault in the crash path
        for (;;) ::pause();  // another thread writes the record and ends the process
    }
    const ExceptionCodeInfo* known = FindExceptionCode(code);
    const char* name = known != nullptr ? known->name : "Unknown Exception";
    const char* description = known != nullptr ? known->description : "";

    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    struct tm local {};
    ::localtime_r(&now.tv_sec, &local);
    LogException("%s\t\t%02d:%02d:%02d.%03d\t%02d/%02d/%02d\r\n", "Fatal", local.tm_hour,
                 local.tm_min, local.tm_sec, static_cast<int>(now.tv_nsec / 1000000), local.tm_mday,
                 local.tm_mon + 1, local.tm_year + 1900);
    LogException(
        "Process aborted due to a fatal exception, please contact technical support "
        "immediately.\r\n");
    LogException("Exception 0x%08X [%s]\r\n%s\r\n", code, name, description);

    bool written = false;
    const int fd = ::open(g_crash.dumpPath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        LogException("Failed to create minidump file [%s]", g_crash.dumpPath);
    } else {
        const CrashDumpInfo dump{g_crash.applicationName,
                                 g_crash.productVersion,
                                 g_crash.dumpType.load(std::memory_order_relaxed),
                                 signo,
                                 info,
                                 context,
                                 code,
                                 name};
        written = WriteCrashDump(fd, dump) && ::fsync(fd) == 0;
        ::close(fd);
    }
    if (written) {
        LogException(
            "Successfully generated crash dump %s, please send this file to technical support.",
            g_crash.dumpPath);
    } else {
        LogException("Failed to generate crash dump file.");
    }
    LogException("\r\n\r\n");
    LogExceptionFinal(name);
    ::_exit(ExitStatusOf(kExitFatal));
}

// Hands a signal we do not take to the action that was in place before ours.
void PassOn(int signo, const siginfo_t* info) {
    const size_t i = SignalIndex(signo);
    if (i < kSignalCount) ::sigaction(signo, &g_crash.previous[i], nullptr);
    // A fault repeats when the instruction runs again; a sent signal has to be raised again.
    if (info->si_code <= 0 || signo == SIGABRT || signo == SIGTRAP) ::raise(signo);
}

void OnFatalSignal(int signo, siginfo_t* info, void* context) {
    const int savedErrno = errno;
    const uint32_t code = ExceptionCodeForSignal(signo, *info, ContextStackPointer(context));
    const bool fault = info->si_code > 0 && signo != SIGABRT && signo != SIGTRAP;
    if (t_translate && fault && code != kExceptionStackOverflow) ThrowTranslated(code, context);
    if (!g_crash.armed.load(std::memory_order_acquire)) {
        PassOn(signo, info);
        errno = savedErrno;
        return;
    }
    CrashPath(signo, info, context, code);
}

void InstallHandlers() {
    if (g_crash.handlersInstalled.load(std::memory_order_relaxed)) return;
    struct sigaction action {};
    action.sa_sigaction = OnFatalSignal;
    // SA_NODEFER: a translated fault leaves the handler by an exception, not by sigreturn, so
    // the signal must not stay blocked; a fault inside the crash path re-enters and ends.
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_NODEFER;
    sigemptyset(&action.sa_mask);
    for (size_t i = 0; i < kSignalCount; ++i) {
        ::sigaction(kSignals[i], &action, &g_crash.previous[i]);
    }
    g_crash.handlersInstalled.store(true, std::memory_order_release);
}

void RestoreHandlers() {
    if (!g_crash.handlersInstalled.load(std::memory_order_relaxed)) return;
    for (size_t i = 0; i < kSignalCount; ++i) {
        ::sigaction(kSignals[i], &g_crash.previous[i], nullptr);
    }
    g_crash.handlersInstalled.store(false, std::memory_order_release);
}

bool CopyText(char* dest, size_t size, const char* text) {
    const size_t length = text != nullptr ? std::strlen(text) : 0;
    if (length >= size) return false;
    std::memcpy(dest, text != nullptr ? text : "", length + 1);
    return true;
}

}  // namespace

bool ArmCrashPath(const char* applicationName, const char* productVersion, const char* dumpPath,
                  uint32_t dumpType) {
    std::lock_guard<std::mutex> lock(g_installMutex);
    if (!CopyText(g_crash.applicationName, sizeof g_crash.applicationName, applicationName) ||
        !CopyText(g_crash.productVersion, sizeof g_crash.productVersion, productVersion) ||
        !CopyText(g_crash.dumpPath, sizeof g_crash.dumpPath, dumpPath)) {
        return false;
    }
    g_crash.dumpType.store(dumpType, std::memory_order_relaxed);
    // Whatever could allocate or load on first use is used once now, not in the handler.
    void* frames[4];
    ::backtrace(frames, 4);
    const time_t t = ::time(nullptr);
    struct tm local {};
    ::localtime_r(&t, &local);
    EnsureAltStack();
    InstallHandlers();
    g_crash.armed.store(true, std::memory_order_release);
    return true;
}

void DisarmCrashPath() {
    std::lock_guard<std::mutex> lock(g_installMutex);
    g_crash.armed.store(false, std::memory_order_release);
    if (!g_crash.translatorUsed.load(std::memory_order_relaxed)) RestoreHandlers();
}

bool IsCrashPathArmed() {
    return g_crash.armed.load(std::memory_order_acquire);
}

void SetCrashDumpType(uint32_t dumpType) {
    g_crash.dumpType.store(dumpType, std::memory_order_relaxed);
}

void EnableFaultTranslation() {
    std::lock_guard<std::mutex> lock(g_installMutex);
    t_translate = true;
    g_crash.translatorUsed.store(true, std::memory_order_relaxed);
    EnsureAltStack();
    InstallHandlers();
}

}  // namespace btl::platform
