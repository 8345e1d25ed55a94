#pragma once
// Processor faults as the game reports them. A fault signal (SIGSEGV, SIGBUS, SIGILL, SIGFPE,
// and a stack overflow, caught on an alternate signal stack) becomes a SystemException record
// with the code of the matching Windows exception constant and the x86-64 registers at the
// fault, and goes to the installed handler, which writes the report. The process then ends with
// the signal's default action (a non-zero status): it cannot safely continue after a fault.
//
// The handler runs inside a signal handler: it may only use async-signal-safe calls (SafeText,
// readMemorySafely, appendCrashLogSafe), never allocate, lock or throw.

#include <cstddef>
#include <cstdint>

namespace zq::platform {

// The exception codes, with the values of the Windows constants of the same names.
inline constexpr uint32_t kExceptionDatatypeMisalignment = 0x80000002;
inline constexpr uint32_t kExceptionBreakpoint = 0x80000003;
inline constexpr uint32_t kExceptionSingleStep = 0x80000004;
inline constexpr uint32_t kExceptionAccessViolation = 0xC0000005;
inline constexpr uint32_t kExceptionInPageError = 0xC0000006;
inline constexpr uint32_t kExceptionIllegalInstruction = 0xC000001D;
inline constexpr uint32_t kExceptionNoncontinuableException = 0xC0000025;
inline constexpr uint32_t kExceptionInvalidDisposition = 0xC0000026;
inline constexpr uint32_t kExceptionArrayBoundsExceeded = 0xC000008C;
inline constexpr uint32_t kExceptionFltDenormalOperand = 0xC000008D;
inline constexpr uint32_t kExceptionFltDivideByZero = 0xC000008E;
inline constexpr uint32_t kExceptionFltInexactResult = 0xC000008F;
inline constexpr uint32_t kExceptionFltInvalidOperation = 0xC0000090;
inline constexpr uint32_t kExceptionFltOverflow = 0xC0000091;
inline constexpr uint32_t kExceptionFltStackCheck = 0xC0000092;
inline constexpr uint32_t kExceptionFltUnderflow = 0xC0000093;
inline constexpr uint32_t kExceptionIntDivideByZero = 0xC0000094;
inline constexpr uint32_t kExceptionIntOverflow = 0xC0000095;
inline constexpr uint32_t kExceptionPrivInstruction = 0xC0000096;
inline constexpr uint32_t kExceptionStackOverflow = 0xC00000FD;

enum class AccessKind : uint8_t { None, Read, Write };

struct SystemException {
    uint32_t code = 0;
    int32_t signal = 0;
    // For an access violation: what the faulting instruction did, and where.
    AccessKind access = AccessKind::None;
    uint64_t faultAddress = 0;
    // The registers at the fault (0 on other processors).
    uint64_t rip = 0;
    uint64_t rax = 0;
    uint64_t rbx = 0;
    uint64_t rcx = 0;
    uint64_t rdx = 0;
    uint64_t rsi = 0;
    uint64_t rdi = 0;
    uint64_t rbp = 0;
    uint64_t rsp = 0;
};

using SystemExceptionHandler = void (*)(const SystemException& exception);

// Installs the fault handlers for the whole process and an alternate signal stack for the calling
// thread (so that its stack overflow is caught too); another thread calls it again for its own
// alternate stack. Handler null removes them.
bool installSystemExceptionHandler(SystemExceptionHandler handler);

// The record of a signal (used by the signal handler; tests feed it by hand). context is the
// signal handler's ucontext, or null.
SystemException describeSignal(int signal, int signalCode, uint64_t faultAddress, const void* context);

// Copies n bytes from address into out without faulting; answers how many bytes could be read
// (fewer when the memory is not mapped). Async-signal-safe.
size_t readMemorySafely(const void* address, void* out, size_t n);

}  // namespace zq::platform
