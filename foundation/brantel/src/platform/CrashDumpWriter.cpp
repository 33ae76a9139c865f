#include "platform/CrashDumpWriter.h"

#include <cerrno>
#include <cstring>

#include <execinfo.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <ucontext.h>
#include <unistd.h>

namespace btl::platform {

namespace {

constexpr int kMaxFrames = 64;

// Buffered text output to a descriptor, usable in a signal handler.
class SafeWriter {
public:
    explicit SafeWriter(int fd) : fd_(fd) {}
    ~SafeWriter() { Flush(); }
    SafeWriter(const SafeWriter&) = delete;
    SafeWriter& operator=(const SafeWriter&) = delete;

    SafeWriter& Str(const char* text) {
        for (; text != nullptr && *text != '\0'; ++text) Put(*text);
        return *this;
    }
    SafeWriter& Dec(int64_t value) {
        char digits[24];
        int n = 0;
        uint64_t v = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
        do {
            digits[n++] = static_cast<char>('0' + v % 10);
            v /= 10;
        } while (v != 0);
        if (value < 0) Put('-');
        while (n > 0) Put(digits[--n]);
        return *this;
    }
    // "0x" and `width` hexadecimal digits (more when the value needs them).
    SafeWriter& Hex(uint64_t value, int width = 16) {
        static const char kDigits[] = "0123456789abcdef";
        char digits[16];
        int n = 0;
        do {
            digits[n++] = kDigits[value & 15];
            value >>= 4;
        } while (value != 0);
        Str("0x");
        for (int pad = n; pad < width; ++pad) Put('0');
        while (n > 0) Put(digits[--n]);
        return *this;
    }
    bool Flush() {
        size_t done = 0;
        while (done < used_) {
            const ssize_t w = ::write(fd_, buf_ + done, used_ - done);
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) {
                ok_ = false;
                break;
            }
            done += static_cast<size_t>(w);
        }
        used_ = 0;
        return ok_;
    }
    bool Ok() const { return ok_; }
    void Fail() { ok_ = false; }

private:
    void Put(char c) {
        if (used_ == sizeof buf_) Flush();
        buf_[used_++] = c;
    }

    int fd_;
    char buf_[1024];
    size_t used_ = 0;
    bool ok_ = true;
};

void WriteRegisters(SafeWriter& out, const void* context) {
    const auto* uc = static_cast<const ucontext_t*>(context);
#if defined(__x86_64__)
    struct Reg {
        const char* name;
        int index;
    };
    static const Reg kRegs[] = {
        {"rax", REG_RAX}, {"rbx", REG_RBX}, {"rcx", REG_RCX}, {"rdx", REG_RDX},
        {"rsi", REG_RSI}, {"rdi", REG_RDI}, {"rbp", REG_RBP}, {"rsp", REG_RSP},
        {"r8", REG_R8},   {"r9", REG_R9},   {"r10", REG_R10}, {"r11", REG_R11},
        {"r12", REG_R12}, {"r13", REG_R13}, {"r14", REG_R14}, {"r15", REG_R15},
        {"rip", REG_RIP}, {"efl", REG_EFL}, {"err", REG_ERR}, {"trapno", REG_TRAPNO},
        {"cr2", REG_CR2},
    };
    int column = 0;
    for (const Reg& r : kRegs) {
        out.Str(r.name).Str(" ").Hex(static_cast<uint64_t>(uc->uc_mcontext.gregs[r.index]));
        out.Str(++column % 4 == 0 ? "\n" : "  ");
    }
    out.Str("\n");
#elif defined(__aarch64__)
    for (int i = 0; i < 31; ++i) {
        out.Str("x").Dec(i).Str(" ").Hex(uc->uc_mcontext.regs[i]);
        out.Str((i + 1) % 4 == 0 ? "\n" : "  ");
    }
    out.Str("sp ").Hex(uc->uc_mcontext.sp).Str("  pc ").Hex(uc->uc_mcontext.pc);
    out.Str("  pstate ").Hex(uc->uc_mcontext.pstate).Str("\n");
#else
    (void)uc;
    out.Str("(registers are not written on this architecture)\n");
#endif
}

void CopyFile(SafeWriter& out, int fd, const char* path) {
    out.Flush();
    const int in = ::open(path, O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        out.Str("(cannot open ").Str(path).Str(")\n");
        return;
    }
    char chunk[4096];
    for (;;) {
        const ssize_t n = ::read(in, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        ssize_t done = 0;
        while (done < n) {
            const ssize_t w = ::write(fd, chunk + done, static_cast<size_t>(n - done));
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) {
                out.Fail();
                ::close(in);
                return;
            }
            done += w;
        }
    }
    ::close(in);
}

const char* SignalName(int signo) {
    switch (signo) {
        case SIGSEGV:
            return "SIGSEGV";
        case SIGBUS:
            return "SIGBUS";
        case SIGILL:
            return "SIGILL";
        case SIGFPE:
            return "SIGFPE";
        case SIGTRAP:
            return "SIGTRAP";
        case SIGABRT:
            return "SIGABRT";
        default:
            return "signal";
    }
}

}  // namespace

uintptr_t ContextInstructionPointer(const void* context) {
    const auto* uc = static_cast<const ucontext_t*>(context);
    if (uc == nullptr) return 0;
#if defined(__x86_64__)
    return static_cast<uintptr_t>(uc->uc_mcontext.gregs[REG_RIP]);
#elif defined(__aarch64__)
    return static_cast<uintptr_t>(uc->uc_mcontext.pc);
#else
    return 0;
#endif
}

uintptr_t ContextStackPointer(const void* context) {
    const auto* uc = static_cast<const ucontext_t*>(context);
    if (uc == nullptr) return 0;
#if defined(__x86_64__)
    return static_cast<uintptr_t>(uc->uc_mcontext.gregs[REG_RSP]);
#elif defined(__aarch64__)
    return static_cast<uintptr_t>(uc->uc_mcontext.sp);
#else
    return 0;
#endif
}

bool WriteCrashDump(int fd, const CrashDumpInfo& dump) {
    SafeWriter out(fd);
    out.Str("Plexaro crash dump\n");
    out.Str("Application: ").Str(dump.applicationName).Str("\n");
    out.Str("Product version: ").Str(dump.productVersion).Str("\n");
    out.Str("Process: ").Dec(::getpid()).Str("  Thread: ").Dec(::syscall(SYS_gettid)).Str("\n");
    out.Str("Dump type: ").Hex(dump.dumpType, 8).Str("\n");
    out.Str("Signal: ").Dec(dump.signo).Str(" (").Str(SignalName(dump.signo)).Str("), code ");
    out.Dec(dump.info != nullptr ? dump.info->si_code : 0).Str("\n");
    out.Str("Fault address: ")
        .Hex(reinterpret_cast<uintptr_t>(dump.info != nullptr ? dump.info->si_addr : nullptr))
        .Str("\n");
    out.Str("Instruction pointer: ").Hex(ContextInstructionPointer(dump.context)).Str("\n");
    out.Str("Exception: ").Hex(dump.exceptionCode, 8).Str(" ").Str(dump.exceptionName);
    out.Str("\n\nRegisters:\n");
    if (dump.context != nullptr) WriteRegisters(out, dump.context);

    out.Str("\nBacktrace:\n");
    out.Flush();
    void* frames[kMaxFrames];
    const int count = ::backtrace(frames, kMaxFrames);
    ::backtrace_symbols_fd(frames, count, fd);

    out.Str("\nMemory map (/proc/self/maps):\n");
    CopyFile(out, fd, "/proc/self/maps");
    return out.Flush();
}

}  // namespace btl::platform
