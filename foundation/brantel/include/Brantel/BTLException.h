#pragma once

// The system's exception family. Every error travels as an exception derived from
// btl::BTLException. Three kinds of classes:
//  - fixed-text classes: `what` returns a constant text (intermediate bases return their name);
//  - system-error classes: built right after a failed system call, they hold their fixed text,
//    " - ", the system's text for errno and " (Error %08x)" with the code;
//  - detail classes: their fixed text, and ": " plus the detail when one is given.
// The classes live wholly in this header so every module carries its own copy.

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

namespace btl {

class BTLException : public std::exception {
public:
    BTLException() = default;
    BTLException(const BTLException&) = default;
    BTLException& operator=(const BTLException&) = default;
    ~BTLException() override = default;
    const char* what() const noexcept override { return "BTLException"; }
};

namespace detail {

// Builds "<fixed> - <system text> (Error %08x)" from the calling thread's errno.
inline std::string SystemErrorText(const char* fixed, int code) {
    std::string text;
    try {
        text = fixed;
        text += " - ";
        char buf[256];
        buf[0] = '\0';
        // The GNU strerror_r returns a pointer that may or may not be buf.
        const char* msg = strerror_r(code, buf, sizeof buf);
        if (msg != nullptr && code != 0) text += msg;
        char codeText[32];
        std::snprintf(codeText, sizeof codeText, " (Error %08x)", static_cast<unsigned>(code));
        text += codeText;
    } catch (...) {
        // Out of memory while composing: throw with what was built so far.
    }
    return text;
}

inline std::string DetailText(const char* fixed, const char* detail) {
    std::string text;
    try {
        text = fixed;
        if (detail != nullptr) {
            text += ": ";
            text += detail;
        }
    } catch (...) {
    }
    return text;
}

}  // namespace detail

}  // namespace btl

#define BTL_FIXED_EXCEPTION(Name, Base, Text)                       \
    namespace btl {                                                 \
    class Name : public Base {                                      \
    public:                                                         \
        Name() = default;                                           \
        const char* what() const noexcept override { return Text; } \
    };                                                              \
    }

#define BTL_SYSTEM_EXCEPTION(Name, Base, Text)                                  \
    namespace btl {                                                             \
    class Name : public Base {                                                  \
    public:                                                                     \
        Name() : text_(detail::SystemErrorText(Text, errno)) {}                 \
        explicit Name(int code) : text_(detail::SystemErrorText(Text, code)) {} \
        const char* what() const noexcept override { return text_.c_str(); }    \
                                                                                \
    private:                                                                    \
        std::string text_;                                                      \
    };                                                                          \
    }

#define BTL_DETAIL_EXCEPTION(Name, Base, Text)                                                   \
    namespace btl {                                                                              \
    class Name : public Base {                                                                   \
    public:                                                                                      \
        explicit Name(const char* detail = nullptr) : text_(detail::DetailText(Text, detail)) {} \
        explicit Name(const std::string& detail) : Name(detail.c_str()) {}                       \
        const char* what() const noexcept override { return text_.c_str(); }                     \
                                                                                                 \
    private:                                                                                     \
        std::string text_;                                                                       \
    };                                                                                           \
    }

// A fixed-text class derived from a detail class: built without a detail, answering its own
// fixed text through the virtual `what`.
#define BTL_FIXED_FROM_DETAIL_EXCEPTION(Name, Base, Text)           \
    namespace btl {                                                 \
    class Name : public Base {                                      \
    public:                                                         \
        Name() : Base(nullptr) {}                                   \
        const char* what() const noexcept override { return Text; } \
    };                                                              \
    }

// clang-format off
BTL_FIXED_EXCEPTION(BTLWin32Exception, BTLException, "BTLWin32Exception")
BTL_FIXED_EXCEPTION(BTLEventException, BTLWin32Exception, "BTLEventException")
BTL_SYSTEM_EXCEPTION(BTLEvtCreateException, BTLEventException, "Failed to create event")
BTL_SYSTEM_EXCEPTION(BTLEvtOpenException, BTLEventException, "Failed to open event")
BTL_SYSTEM_EXCEPTION(BTLEvtSetException, BTLEventException, "Failed to set event")
BTL_SYSTEM_EXCEPTION(BTLEvtResetException, BTLEventException, "Failed to reset event")
BTL_FIXED_EXCEPTION(BTLMutexException, BTLWin32Exception, "BTLMutexException")
BTL_SYSTEM_EXCEPTION(BTLMtxCreateException, BTLMutexException, "Failed to create mutex")
BTL_SYSTEM_EXCEPTION(BTLMtxOpenException, BTLMutexException, "Failed to open mutex")
BTL_SYSTEM_EXCEPTION(BTLMtxReleaseException, BTLMutexException, "Failed to release mutex")
BTL_DETAIL_EXCEPTION(BTLMtxCloseException, BTLMutexException, "Failed to close mutex")
BTL_DETAIL_EXCEPTION(BTLMtxClaimException, BTLMutexException, "Failed to claim mutex")
BTL_FIXED_FROM_DETAIL_EXCEPTION(BTLMtxClaimAbandonedException, BTLMtxClaimException, "Failed to claim mutex - Abandoned")
BTL_FIXED_FROM_DETAIL_EXCEPTION(BTLMtxClaimTimeoutException, BTLMtxClaimException, "Failed to claim mutex - Timeout")
BTL_FIXED_EXCEPTION(BTLFileMappingException, BTLWin32Exception, "BTLFileMappingException")
BTL_SYSTEM_EXCEPTION(BTLFMapCreateException, BTLFileMappingException, "Failed to create file mapping")
BTL_SYSTEM_EXCEPTION(BTLFMapOpenException, BTLFileMappingException, "Failed to open file mapping")
BTL_SYSTEM_EXCEPTION(BTLFMapViewException, BTLFileMappingException, "Failed to map view of file")
BTL_FIXED_EXCEPTION(BTLWaitableTimerException, BTLWin32Exception, "BTLWaitableTimerException")
BTL_SYSTEM_EXCEPTION(BTLWTmrCreateException, BTLWaitableTimerException, "Failed to create waitable timer")
BTL_SYSTEM_EXCEPTION(BTLWTmrSetException, BTLWaitableTimerException, "Failed to set waitable timer")
BTL_SYSTEM_EXCEPTION(BTLWTmrCancelException, BTLWaitableTimerException, "Failed to cancel waitable timer")
BTL_FIXED_EXCEPTION(BTLThreadException, BTLWin32Exception, "BTLThreadException")
BTL_DETAIL_EXCEPTION(BTLThreadStartException, BTLThreadException, "Failed to start thread")
BTL_DETAIL_EXCEPTION(BTLThreadAlreadyRunningException, BTLThreadException, "LOGIC ERROR: Attempt to start already-running thread ignored. Please contact technical support")
BTL_DETAIL_EXCEPTION(BTLThreadNotRunningException, BTLThreadException, "LOGIC ERROR: Attempt to stop already-stopped thread ignored. Please contact technical support")
BTL_FIXED_EXCEPTION(BTLProcessException, BTLWin32Exception, "BTLProcessException")
BTL_SYSTEM_EXCEPTION(BTLProcessCreateException, BTLProcessException, "Failed to create process")
BTL_FIXED_EXCEPTION(BTLProcessBadArgsException, BTLProcessException, "Bad Arguments")
BTL_DETAIL_EXCEPTION(BTLSEHException, BTLWin32Exception, "Win32 Structured Exception")
BTL_FIXED_EXCEPTION(BTLIPCException, BTLException, "BTLIPCException")
BTL_FIXED_EXCEPTION(BTLBufferUnderrunException, BTLIPCException, "Buffer underrun error during IPC/streaming")
BTL_FIXED_EXCEPTION(BTLNotPersistentException, BTLIPCException, "An attempt was made to stream a collection declared as NotPersistent")
BTL_FIXED_EXCEPTION(BTLIpcMmapPoolException, BTLIPCException, "BTLIpcMmapPoolException")
BTL_DETAIL_EXCEPTION(BTLIpcMmapPoolResourceException, BTLIpcMmapPoolException, "Failed to acquire resources")
BTL_DETAIL_EXCEPTION(BTLIpcMmapPoolNotAvailable, BTLIpcMmapPoolException, "Pool no longer available")
BTL_FIXED_EXCEPTION(BTLIpcMmapTreeException, BTLIPCException, "BTLIpcMmapTreeException")
BTL_DETAIL_EXCEPTION(BTLIpcMmapTreeResourceException, BTLIpcMmapTreeException, "Failed to acquire resources")
BTL_DETAIL_EXCEPTION(BTLIpcMmapTreeNotAvailable, BTLIpcMmapTreeException, "resource unavailable")
BTL_FIXED_EXCEPTION(RegException, BTLException, "RegException")
BTL_DETAIL_EXCEPTION(RegNoSuchKeyException, RegException, "No such registry key")
BTL_DETAIL_EXCEPTION(RegCantWriteException, RegException, "Couldn't write to registry key")
BTL_FIXED_EXCEPTION(BTLBitVecException, BTLException, "BTLBitVecException")
BTL_FIXED_EXCEPTION(BTLBadBitIndexException, BTLBitVecException, "Bad Bit index passed to BTLBitVec")
BTL_FIXED_EXCEPTION(BTLBadBitException, BTLBitVecException, "Bad Bit value passed to BTLBitVec")
BTL_FIXED_EXCEPTION(BTLIsvListException, BTLException, "BTLIsvListException")
BTL_FIXED_EXCEPTION(BTLIsvListDupInsException, BTLIsvListException, "BTLIsvList Duplicate Insertion Exception")
BTL_FIXED_EXCEPTION(BTLIsvListUnknownNodeException, BTLIsvListException, "BTLIsvList Unknown Node Exception")
BTL_FIXED_EXCEPTION(BTLIsvListEmptyException, BTLIsvListException, "BTLIsvList Empty Exception")
BTL_DETAIL_EXCEPTION(BTLMemoryMappedFileException, BTLException, "MemoryMappedFileException")
// clang-format on

namespace btl::utf8 {
class BTLCodePointException : public btl::BTLException {
public:
    BTLCodePointException() = default;
    const char* what() const noexcept override { return "BTLCodePointException"; }
};
}  // namespace btl::utf8
