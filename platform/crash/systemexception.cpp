// Fault signals turned into SystemException records: the handlers, the alternate signal stack and
// the safe memory read.
#include "platform/crash/systemexception.h"

#include "platform/crash/crashlogfile.h"

#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <time.h>
#include <ucontext.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace zq::platform {

namespace {

constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE};
// Room for the report formatting on the alternate stack (sanitizers need more than SIGSTKSZ).
constexpr size_t kAltStackSize = 256 * 1024;
// A fault this close to the stack pointer, or to the lower end of the installing thread's
// stack, is a stack overflow.
constexpr uint64_t kStackOverflowReach = 64 * 1024;

std::atomic<SystemExceptionHandler> g_handler{nullptr};
// The thread writing a report (0 while none is).
std::atomic<pid_t> g_reportingThread{0};
// How long a thread that faults while another writes its report waits for that report.
constexpr int kReportWaitSteps = 100;
constexpr long kReportWaitStepNs = 50L * 1000 * 1000;
bool g_installed = false;
struct sigaction g_previous[sizeof kSignals / sizeof kSignals[0]];

uint32_t codeOf(int signal, int signalCode)
{
    switch (signal) {
    case SIGSEGV:
        return kExceptionAccessViolation;
    case SIGBUS:
        return signalCode == BUS_ADRALN ? kExceptionDatatypeMisalignment : kExceptionInPageError;
    case SIGILL:
        return (signalCode == ILL_PRVOPC || signalCode == ILL_PRVREG) ? kExceptionPrivInstruction
                                                                      : kExceptionIllegalInstruction;
    case SIGFPE:
        switch (signalCode) {
        case FPE_INTDIV: return kExceptionIntDivideByZero;
        case FPE_INTOVF: return kExceptionIntOverflow;
        case FPE_FLTDIV: return kExceptionFltDivideByZero;
        case FPE_FLTOVF: return kExceptionFltOverflow;
        case FPE_FLTUND: return kExceptionFltUnderflow;
        case FPE_FLTRES: return kExceptionFltInexactResult;
        case FPE_FLTINV: return kExceptionFltInvalidOperation;
        case FPE_FLTSUB: return kExceptionArrayBoundsExceeded;
        default: return kExceptionFltInvalidOperation;
        }
    default:
        return 0;
    }
}

// Each thread that installs the handler gets its own alternate stack: two threads faulting at
// once must not run their handlers on the same memory. The stack is unmapped when its thread ends.
class ThreadAltStack {
public:
    ~ThreadAltStack()
    {
        if (!m_memory)
            return;
        stack_t off{};
        off.ss_flags = SS_DISABLE;
        sigaltstack(&off, nullptr);
        munmap(m_memory, kAltStackSize);
    }

    bool install()
    {
        if (!m_memory) {
            void* memory = mmap(nullptr, kAltStackSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            if (memory == MAP_FAILED)
                return false;
            m_memory = memory;
        }
        stack_t stack{};
        stack.ss_sp = m_memory;
        stack.ss_size = kAltStackSize;
        return sigaltstack(&stack, nullptr) == 0;
    }

private:
    void* m_memory = nullptr;
};

thread_local ThreadAltStack t_altStack;
// The lower end of the thread's own stack (0 until known). Plain data, so that the signal handler
// reads it without running a thread-local initialiser.
thread_local uint64_t t_stackLow = 0;

bool isStackOverflow(uint64_t address, uint64_t rsp)
{
    const uint64_t stackLow = t_stackLow;
    if (address + kStackOverflowReach >= rsp && address <= rsp + kStackOverflowReach)
        return true;
    return stackLow != 0 && address + kStackOverflowReach >= stackLow && address < stackLow + 4096;
}

// Ends the process by the signal's default action; _exit when that does not end it.
[[noreturn]] void endProcess(int signal)
{
    struct sigaction dfl{};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    sigaction(signal, &dfl, nullptr);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signal);
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    raise(signal);
    _exit(128 + signal);
}

void waitForReport()
{
    const timespec step{0, kReportWaitStepNs};
    for (int i = 0; i < kReportWaitSteps; ++i)
        nanosleep(&step, nullptr);
}

void onFault(int signal, siginfo_t* info, void* context)
{
    // A fault inside the report ends the process at once. A fault of another thread meanwhile
    // waits, so that the first report is written whole before the process ends.
    const pid_t self = pid_t(syscall(SYS_gettid));
    pid_t reporting = 0;
    if (!g_reportingThread.compare_exchange_strong(reporting, self)) {
        if (reporting != self)
            waitForReport();
        endProcess(signal);
    }
    const SystemException exception =
        describeSignal(signal, info ? info->si_code : 0, info ? uint64_t(uintptr_t(info->si_addr)) : 0, context);
    if (const SystemExceptionHandler handler = g_handler.load())
        handler(exception);
    endProcess(signal);
}

void rememberThreadStack()
{
    pthread_attr_t attr;
    if (pthread_getattr_np(pthread_self(), &attr) != 0)
        return;
    void* base = nullptr;
    size_t size = 0;
    if (pthread_attr_getstack(&attr, &base, &size) == 0) {
        t_stackLow = uint64_t(uintptr_t(base));
    }
    pthread_attr_destroy(&attr);
}

}  // namespace

SystemException describeSignal(int signal, int signalCode, uint64_t faultAddress, const void* context)
{
    SystemException e;
    e.signal = signal;
    e.code = codeOf(signal, signalCode);
#if defined(__x86_64__)
    if (context) {
        const auto* uc = static_cast<const ucontext_t*>(context);
        const greg_t* r = uc->uc_mcontext.gregs;
        e.rip = uint64_t(r[REG_RIP]);
        e.rax = uint64_t(r[REG_RAX]);
        e.rbx = uint64_t(r[REG_RBX]);
        e.rcx = uint64_t(r[REG_RCX]);
        e.rdx = uint64_t(r[REG_RDX]);
        e.rsi = uint64_t(r[REG_RSI]);
        e.rdi = uint64_t(r[REG_RDI]);
        e.rbp = uint64_t(r[REG_RBP]);
        e.rsp = uint64_t(r[REG_RSP]);
        // Bit 1 of the page-fault error code: the access was a write.
        if (signal == SIGSEGV)
            e.access = (uint64_t(r[REG_ERR]) & 2) ? AccessKind::Write : AccessKind::Read;
    }
#endif
    if (signal == SIGSEGV) {
        e.faultAddress = faultAddress;
        if (e.access == AccessKind::None)
            e.access = AccessKind::Read;
        if (context && isStackOverflow(faultAddress, e.rsp))
            e.code = kExceptionStackOverflow;
    }
    return e;
}

size_t readMemorySafely(const void* address, void* out, size_t n)
{
    if (n == 0)
        return 0;
    iovec local{out, n};
    iovec remote{const_cast<void*>(address), n};
    const ssize_t got = process_vm_readv(getpid(), &local, 1, &remote, 1, 0);
    if (got >= 0)
        return size_t(got);
    if (errno == EFAULT)
        return 0;
    // process_vm_readv refused (a sandbox): a pipe reports a bad address as EFAULT instead of a
    // fault. Page by page, so that a readable start still counts.
    int fds[2];
    if (pipe(fds) != 0)
        return 0;
    size_t done = 0;
    const auto* from = static_cast<const char*>(address);
    auto* to = static_cast<char*>(out);
    while (done < n) {
        const uintptr_t at = uintptr_t(from + done);
        const size_t toPageEnd = 4096 - (at & 4095);
        const size_t chunk = n - done < toPageEnd ? n - done : toPageEnd;
        if (write(fds[1], from + done, chunk) != ssize_t(chunk))
            break;
        if (read(fds[0], to + done, chunk) != ssize_t(chunk))
            break;
        done += chunk;
    }
    close(fds[0]);
    close(fds[1]);
    return done;
}

bool installSystemExceptionHandler(SystemExceptionHandler handler)
{
    g_handler.store(handler);
    constexpr size_t count = sizeof kSignals / sizeof kSignals[0];
    if (!handler) {
        if (g_installed) {
            for (size_t i = 0; i < count; ++i)
                sigaction(kSignals[i], &g_previous[i], nullptr);
            g_installed = false;
        }
        return true;
    }
    crashLogPath();  // fixes the path and the clock offset outside the signal handler
    rememberThreadStack();
    if (!t_altStack.install())
        return false;
    if (g_installed)
        return true;
    struct sigaction action{};
    action.sa_sigaction = onFault;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (size_t i = 0; i < count; ++i) {
        if (sigaction(kSignals[i], &action, &g_previous[i]) != 0)
            return false;
    }
    g_installed = true;
    return true;
}

}  // namespace zq::platform
