#pragma once

// The Windows exception codes by which crash records and translated faults describe a fatal
// signal, with their names and descriptions.

#include <cstdint>

#include <signal.h>

namespace btl::platform {

struct ExceptionCodeInfo {
    uint32_t code;
    const char* name;
    const char* description;
};

inline constexpr uint32_t kExceptionStackOverflow = 0xC00000FD;
inline constexpr uint32_t kExceptionFatalAppExit = 0x40000015;

// The table entry of a code; null for a code the table does not name.
const ExceptionCodeInfo* FindExceptionCode(uint32_t code);

// The code that describes a signal. `stackPointer` is the interrupted thread's stack pointer:
// a segmentation fault right next to it is a stack overflow. Async-signal-safe.
uint32_t ExceptionCodeForSignal(int signo, const siginfo_t& info, uintptr_t stackPointer);

}  // namespace btl::platform
