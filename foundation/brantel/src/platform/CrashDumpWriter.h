#pragma once

// Writing the text crash dump from inside a fatal-signal handler: fixed buffers and write(2)
// only, no allocation, no locks.

#include <cstdint>

#include <signal.h>

namespace btl::platform {

struct CrashDumpInfo {
    const char* applicationName;
    const char* productVersion;
    uint32_t dumpType;
    int signo;
    const siginfo_t* info;
    const void* context;  // the handler's ucontext_t
    uint32_t exceptionCode;
    const char* exceptionName;
};

// Writes the dump: a header (application, version, process, thread, signal, fault address,
// exception), the registers, the backtrace and /proc/self/maps. False when a write failed.
bool WriteCrashDump(int fd, const CrashDumpInfo& dump);

// The instruction and stack pointers of a handler's context (0 where unknown).
uintptr_t ContextInstructionPointer(const void* context);
uintptr_t ContextStackPointer(const void* context);

}  // namespace btl::platform
