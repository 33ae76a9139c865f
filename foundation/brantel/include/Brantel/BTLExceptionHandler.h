#pragma once

// Crash handling. A process that installs the crash support and then meets a fatal signal
// (segmentation fault, bus error, illegal instruction, arithmetic fault, trap, abort) writes a
// crash record into its log, writes a text crash dump (signal, registers, backtrace, memory
// map) named "<application>_<product version>_<YYYYMMDD>_<HHMMSS>.dmp" and ends with exit code
// 57005 (exit status 173), the code of a fatal log entry, rather than dying by its signal.
//
// The handler runs on an alternate signal stack (so that a stack overflow of the thread that
// installed the support, or that called BTLSetSETranslator, is caught too) and writes with
// write(2) only; it does not take the logging mutex.
//
// Fatal signals are described by the Windows exception codes the system's logs and supervisors
// know: SIGSEGV is 0xC0000005 EXCEPTION_ACCESS_VIOLATION (0xC00000FD EXCEPTION_STACK_OVERFLOW
// when the fault lies next to the stack pointer), SIGFPE maps by its cause (integer divide by
// zero 0xC0000094, ...), SIGILL to 0xC000001D (0xC0000096 for privileged instructions), SIGBUS
// to 0x80000002 (misalignment) or 0xC0000006, SIGTRAP to 0x80000003 / 0x80000004, and SIGABRT to
// the unlisted 0x40000015 (a fatal application exit, "Unknown Exception").

#include <cstdint>

#include "Brantel/BTLException.h"
#include "Brantel/BTLSingleton.h"

namespace btl {

// What a dump holds. The text dump always has the signal, registers, backtrace and memory map;
// the type is recorded in it for whoever reads the dump.
enum MINIDUMP_TYPE : uint32_t {
    MiniDumpNormal = 0x00000000,
    MiniDumpWithDataSegs = 0x00000001,
    MiniDumpWithFullMemory = 0x00000002,
};

// Installs the crash support (once per process; from the start-up thread).
//  applicationName: at most 127 characters; names the dump file.
//  module: an address inside the module (shared library or program) whose folder gives the
//          default dump folder; null for the running program.
//  upOneLevel: without a dump folder, dumps go to "<module folder>/../Dmps/" when true, to
//          "<module folder>/Dmps/" when false.
//  dumpFolder: null, or a path whose directory part receives the dump: "/x/Logs/" puts dumps
//          in /x/Logs, "/x/Logs" (no trailing '/') in /x. The folder must exist at crash time.
// Invalid or repeated calls are logged as errors and change nothing.
void BTLInitializeMinidumpSupport(const char* applicationName, const void* module, bool upOneLevel,
                                  const char* dumpFolder);
// Removes the crash support: the signal actions in place before are restored.
void BTLRemoveMinidumpSupport();
// Sets what later dumps contain.
void BTLSetMinidumpType(MINIDUMP_TYPE type);
// From now on, on the calling thread only, a synchronous fault (SIGSEGV, SIGBUS, SIGILL,
// SIGFPE, but not a stack overflow) is thrown as BTLSEHException, whose text reads "Win32
// Structured Exception: <name> at address <16 hex digits> (<description>)" or, for codes
// without a name, "Win32 Structured Exception: Unknown exception (<code>) at address <...>".
// The code between the fault and the catch must be compiled with -fnon-call-exceptions;
// elsewhere the exception cannot be thrown past the faulting instruction and the process ends
// through std::terminate and the crash path.
void BTLSetSETranslator();

// The process-wide owner of the crash support, created on first use (Instance()); its storage
// belongs to this library. Destroying it (at library unload, or by DestroyInstance()) removes
// the support.
class CExceptionHandler : public BTLSingletonClientStorage<CExceptionHandler> {
public:
    ~CExceptionHandler() override;

private:
    friend class BTLSingletonClientStorage<CExceptionHandler>;
    CExceptionHandler() = default;
    static Storage s_spInst;
    friend void BTLInitializeMinidumpSupport(const char*, const void*, bool, const char*);
    friend void BTLRemoveMinidumpSupport();
    friend void BTLSetMinidumpType(MINIDUMP_TYPE);
};

}  // namespace btl
