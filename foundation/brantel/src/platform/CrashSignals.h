#pragma once

// The fatal-signal handler behind the crash support and the per-thread fault translator.
// One handler serves SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGTRAP and SIGABRT: on a thread with the
// translator it throws synchronous faults as BTLSEHException; otherwise, with the crash
// support armed, it writes the crash record and dump and ends the process with exit code
// 57005; otherwise it hands the signal to the action that was in place before.

#include <cstdint>

namespace btl::platform {

// Arms the crash path. The texts are copied; false when they do not fit.
bool ArmCrashPath(const char* applicationName, const char* productVersion, const char* dumpPath,
                  uint32_t dumpType);
// Disarms the crash path and, when no thread uses the translator, restores the previous
// signal actions.
void DisarmCrashPath();
bool IsCrashPathArmed();
void SetCrashDumpType(uint32_t dumpType);

// Turns the translator on for the calling thread.
void EnableFaultTranslation();

}  // namespace btl::platform
