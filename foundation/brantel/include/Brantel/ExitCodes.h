#pragma once

// The exit codes that supervising processes see. A process exit status keeps only the low
// byte, so every code keeps its name and full value here and exits with its low byte;
// supervisors compare ExitStatusOf(code) with what waitpid reports.

namespace btl {

inline constexpr int kExitFatal = 57005;      // 0xDEAD: fatal entry, crash, no log file
inline constexpr int kExitAbort = 44013;      // 0xABED: abort entry
inline constexpr int kExitRestartMe = 57008;  // 0xDEB0: the process asks to be started again

// The low byte that the operating system passes to the parent for an exit code.
constexpr int ExitStatusOf(int code) {
    return code & 0xFF;
}

}  // namespace btl
