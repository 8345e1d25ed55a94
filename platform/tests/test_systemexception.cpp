/*
 * Exercises crash reporting from text formatting in a fixed buffer up to real faults that end a
 * process. Tests whose body must die or take over signals run it through runChild and judge the
 * wait status it returns. What the fault handler saw comes back to the parent through a log file
 * in a temporary folder. Such a body therefore sets the log path first, installs the handler
 * second and faults last, because the handlers here only append to the path already set.
 */
#include "platform/crash/crashlogfile.h"
#include "platform/crash/safetext.h"
#include "platform/crash/systemexception.h"
#include "platform/process/termination.h"

#include "childprocess.h"
#include "faults.h"
#include "readfile.h"
#include "tempfolder.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>

using namespace zq::platform;

namespace {

using zq::platform::test::readFile;

using zq::platform::test::runChild;

// Runs inside the fault, so it formats on its own stack through SafeText and allocates nothing. A
// write to 0x18 gives "code C0000005 signal 11 address 18 write", the line the child tests search
// for.
void markerHandler(const SystemException& e)
{
    char buffer[256];
    SafeText text(buffer, sizeof buffer);
    text.append("code ").appendHex(e.code, 8).append(" signal ").appendDec(e.signal);
    text.append(" address ").appendHex(e.faultAddress, 1);
    text.append(e.access == AccessKind::Write ? " write" : " read");
    appendCrashLogSafe(text.c_str(), text.size());
}

// Read at run time, so that the compiler cannot see the bad address.
volatile uintptr_t g_faultAddress = 0x18;

// The volatile store has to be emitted even though nobody reads it, and noinline keeps it a real
// call. The caller passes an address read at run time, so the fault happens in the processor and
// is not folded away.
__attribute__((noinline)) void writeToAddress(uintptr_t address)
{
    *reinterpret_cast<volatile int*>(address) = 1;
}

}  // namespace

TEST(SafeText, FormatsWithoutTheCLibrary)
{
    char buffer[64];
    SafeText t(buffer, sizeof buffer);
    // The second argument is a minimum number of digits, not a limit: 0x1234 is padded to
    // 00001234, while the twelve digits of 0x7FFC12345678 are all kept.
    t.append("EIP:0x").appendHex(0x1234, 8).appendChar(' ').appendHex(0x7FFC12345678ull, 8);
    t.appendChar(' ').appendDec(-42).appendChar(' ').appendUDec(7, 2).appendChar(' ').appendDec(0);
    EXPECT_STREQ(t.c_str(), "EIP:0x00001234 7FFC12345678 -42 07 0");

    // Eight bytes hold seven characters and the terminator, so ten letters are cut after "g" and
    // the cut is remembered.
    char small[8];
    SafeText cut(small, sizeof small);
    cut.append("abcdefghij");
    EXPECT_STREQ(cut.c_str(), "abcdefg");
    EXPECT_TRUE(cut.isCut());
}

TEST(SystemException, SignalsMapToExceptionCodes)
{
    struct Case {
        int signal;
        int code;
        uint32_t expected;
    };
    const Case cases[] = {
        {SIGSEGV, SEGV_MAPERR, kExceptionAccessViolation},
        {SIGBUS, BUS_ADRALN, kExceptionDatatypeMisalignment},
        {SIGBUS, BUS_ADRERR, kExceptionInPageError},
        {SIGILL, ILL_ILLOPN, kExceptionIllegalInstruction},
        {SIGILL, ILL_PRVOPC, kExceptionPrivInstruction},
        {SIGFPE, FPE_INTDIV, kExceptionIntDivideByZero},
        {SIGFPE, FPE_INTOVF, kExceptionIntOverflow},
        {SIGFPE, FPE_FLTDIV, kExceptionFltDivideByZero},
        {SIGFPE, FPE_FLTINV, kExceptionFltInvalidOperation},
        {SIGFPE, FPE_FLTSUB, kExceptionArrayBoundsExceeded},
    };
    for (const Case& c : cases)
        EXPECT_EQ(describeSignal(c.signal, c.code, 0, nullptr).code, c.expected) << c.signal << "/" << c.code;
    // With a null last argument, the access comes out as Read; the child test below covers a real
    // write.
    const SystemException e = describeSignal(SIGSEGV, SEGV_MAPERR, 0x10, nullptr);
    EXPECT_EQ(e.faultAddress, 0x10u);
    EXPECT_EQ(e.access, AccessKind::Read);
}

TEST(SystemException, ReadMemorySafelyStopsAtUnmappedPages)
{
    const long page = sysconf(_SC_PAGESIZE);
    auto* area = static_cast<char*>(mmap(nullptr, size_t(page) * 2, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(area, MAP_FAILED);
    for (long i = 0; i < page; ++i)
        area[i] = char(i);
    // Mapping two pages and giving the second back leaves a hole right behind the first, where an
    // address chosen at random might be mapped.
    ASSERT_EQ(munmap(area + page, size_t(page)), 0);

    char out[16] = {};
    EXPECT_EQ(readMemorySafely(area + 8, out, 8), 8u);
    EXPECT_EQ(out[0], 8);
    // Only the last 4 bytes of the page can be read, so 4 of the 16 wanted are copied and the
    // count says so instead of the call failing.
    EXPECT_EQ(readMemorySafely(area + page - 4, out, 16), 4u);  // stops at the hole
    EXPECT_EQ(readMemorySafely(area + page, out, 8), 0u);
    EXPECT_EQ(readMemorySafely(nullptr, out, 8), 0u);
    munmap(area, size_t(page));
}

TEST(CrashLogFile, EntriesAreDatedAndAppended)
{
    test::TempFolder folder;
    const std::string path = folder.path() + "/crash.txt";
    setCrashLogPath(path);
    EXPECT_STREQ(crashLogPath(), path.c_str());
    ASSERT_TRUE(appendCrashLogSafe("first", 5));
    ASSERT_TRUE(appendCrashLogSafe("second", 6));
    const std::string text = readFile(path);
    const std::regex entry("\n\n--- \\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2} -{67}\n");
    const std::string dashes(67, '-');
    EXPECT_TRUE(std::regex_search(text, entry)) << text;
    EXPECT_EQ(text.substr(text.size() - 6), "second");
    // The first entry must sit between its own dashed line and the next header, which shows that
    // the second append neither overwrote nor split it.
    EXPECT_NE(text.find(dashes + "\nfirst\n\n--- "), std::string::npos);
    setCrashLogPath(folder.path() + "/no/such/folder/crash.txt");
    EXPECT_FALSE(appendCrashLogSafe("x", 1));
}

TEST(SystemException, FaultInAChildIsReportedAndEndsIt)
{
    test::TempFolder folder;
    const std::string path = folder.path() + "/crash.txt";
    const int status = runChild([&] {
        setCrashLogPath(path);
        installSystemExceptionHandler(markerHandler);
        writeToAddress(g_faultAddress);
    });
    EXPECT_FALSE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // The child has to die of the signal itself after the report. An exit code, even a nonzero
    // one, would fail here.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGSEGV) << status;
    const std::string text = readFile(path);
    EXPECT_NE(text.find("code C0000005 signal 11 address 18 write"), std::string::npos) << text;
}

TEST(Termination, RequestsAreNotedNotObeyed)
{
    const int status = runChild([] {
        watchTerminationRequests();
        if (terminationRequested())
            _exit(2);
        // By default SIGTERM would end the child. raise returns only after the handler has run, so
        // the flag can be read on the next line; exit codes 2 and 3 tell a flag set too early from
        // one never set.
        raise(SIGTERM);
        _exit(terminationRequested() ? 0 : 3);
    });
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

// Every thread that installs the handler runs it on its own alternate stack, so a stack overflow
// of a worker thread is reported too.
TEST(SystemException, EachInstallingThreadHasItsOwnAlternateStack)
{
    test::TempFolder folder;
    const std::string path = folder.path() + "/crash.txt";
    const int status = runChild([&] {
        setCrashLogPath(path);
        installSystemExceptionHandler(markerHandler);
        stack_t mainStack{};
        sigaltstack(nullptr, &mainStack);
        // A thread that ends normally gives its alternate stack back.
        std::thread([] { installSystemExceptionHandler(markerHandler); }).join();
        std::thread worker([&] {
            installSystemExceptionHandler(markerHandler);
            stack_t own{};
            sigaltstack(nullptr, &own);
            // Exit code 3 marks a missing or shared alternate stack and fails the parent's check
            // for death by signal.
            if (own.ss_sp == mainStack.ss_sp || own.ss_sp == nullptr)
                _exit(3);
            // The overflow uses up the worker's normal stack, so the handler can only run on the
            // alternate one. It arrives as signal 11 like other bad accesses and is told apart by
            // its code, C00000FD.
            test::overflowStack(0);
        });
        worker.join();
    });
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGSEGV) << status;
    EXPECT_NE(readFile(path).find("code C00000FD signal 11"), std::string::npos) << readFile(path);
}

namespace {

std::atomic<bool> g_reportStarted{false};

// Takes its time over the report, so that another thread can fault meanwhile.
void slowHandler(const SystemException&)
{
    g_reportStarted.store(true);
    const timespec pause{0, 300L * 1000 * 1000};
    nanosleep(&pause, nullptr);
    const char text[] = "first report whole";
    appendCrashLogSafe(text, sizeof text - 1);
}

}  // namespace

// A thread that faults while another writes its report waits for that report to be written.
TEST(SystemException, SecondFaultWaitsForTheFirstReport)
{
    test::TempFolder folder;
    const std::string path = folder.path() + "/crash.txt";
    const int status = runChild([&] {
        setCrashLogPath(path);
        installSystemExceptionHandler(slowHandler);
        std::thread worker([] { writeToAddress(g_faultAddress); });
        // Faulting before the worker is inside slowHandler could make this thread the first
        // reporter, and the test would no longer cover a second fault.
        while (!g_reportStarted.load())
            std::this_thread::yield();
        // This fault falls into the handler's 300 ms pause. If it ended the process at once, the
        // first report would never reach the log.
        writeToAddress(g_faultAddress);
        worker.join();
    });
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGSEGV) << status;
    EXPECT_NE(readFile(path).find("first report whole"), std::string::npos);
}
