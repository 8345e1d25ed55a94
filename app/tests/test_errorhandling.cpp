/*
 * Checks the crash report text, and when and where it is written. A hand-made fault record goes
 * straight through the formatter, while real faults run in child processes, so the handler can end
 * the child while the parent reads the crash.txt left behind. Assertions and library errors are
 * raised in the test process, with a queued message box standing in for the user. The fixture sets
 * the working folder and the report values that the expected texts are built from.
 */
#include "app/reports/errorhandling.h"

#include "platform/crash/crashlogfile.h"
#include "platform/files/userfolders.h"
#include "platform/tests/childprocess.h"
#include "platform/tests/faults.h"
#include "platform/tests/readfile.h"
#include "platform/tests/tempfolder.h"
#include "platform/testsupport/queuedmsgbox.h"
#include "zqgen_lib/diagnostics/exception.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

using namespace zq;

namespace {

using zq::platform::test::readFile;
using zq::platform::test::runChild;

// Runs the test inside a fresh temporary working folder, with fresh report values.
class ErrorHandlingTest : public ::testing::Test {
protected:
    // The old working folder is saved before the switch, because TearDown returns to it. Portable
    // mode makes crash.txt land in the temporary folder, where crashLog() looks. The zero
    // revisions and empty map name appear literally in the text that AssertionYesGoesOn expects.
    void SetUp() override
    {
        m_previous = std::filesystem::current_path();
        std::filesystem::current_path(m_folder.path());
        platform::setPortableMode(true);
        SetReportCommandLine("brimel.exe -window");
        SetReportRevisions(0, 0);
        SetReportMapName("");
        SetErrorPauseFunc(nullptr);
    }
    // Handler, pause function and portable mode are process-wide, so they are put back for later
    // tests. The process leaves the temporary folder here, before m_folder is destroyed along with
    // the fixture.
    void TearDown() override
    {
        _exception::setHandler(nullptr);
        SetErrorPauseFunc(nullptr);
        std::filesystem::current_path(m_previous);
        platform::setPortableMode(false);
    }

    std::string crashLog() const { return readFile(m_folder.path() + "/crash.txt"); }

    platform::test::TempFolder m_folder;
    std::filesystem::path m_previous;
};

// The pause callback takes no context argument, so its calls are collected in a global that the
// test clears first.
std::vector<bool> g_pauses;

void recordPause(bool pause)
{
    g_pauses.push_back(pause);
}

// The sanitizer would stop the null read before the processor faults.
__attribute__((noinline, no_sanitize("null"))) int readAddress(uintptr_t address)
{
    // The volatile access keeps the read in the program although callers ignore the result.
    return *reinterpret_cast<volatile int*>(address);
}

// Read at run time, so that the compiler cannot see the null address.
volatile uintptr_t g_nullAddress = 0;

// The stack section: 30 lines of eight 8-digit values, each followed by a space.
const std::regex kStackSection("\nStack:\n(([0-9A-F]{8}|\\?{8}) ){8}\n((([0-9A-F]{8}|\\?{8}) ){8}\n){29}");
// Values are padded to eight digits but grow when wider: 0x401000 prints as 0x00401000,
// 0x7FFC12345678 with all twelve digits.
const std::regex kRegisters("\n\nEIP:0x[0-9A-F]{8,16}\nEAX:0x[0-9A-F]{8,16}  EBX:0x[0-9A-F]{8,16}  ECX:0x[0-9A-F]{8,16}  "
                            "EDX:0x[0-9A-F]{8,16}\nESI:0x[0-9A-F]{8,16}  EDI:0x[0-9A-F]{8,16}\nEBP:0x[0-9A-F]{8,16}  "
                            "ESP:0x[0-9A-F]{8,16}\n");

}  // namespace

// A code without a name gives an empty string, not null; the report then shows "code: " with
// nothing after it.
TEST(SystemExceptionName, NamesTheWindowsConstants)
{
    EXPECT_STREQ(SystemExceptionName(0xC0000005), "EXCEPTION_ACCESS_VIOLATION");
    EXPECT_STREQ(SystemExceptionName(0xC00000FD), "EXCEPTION_STACK_OVERFLOW");
    EXPECT_STREQ(SystemExceptionName(0xC0000094), "EXCEPTION_INT_DIVIDE_BY_ZERO");
    EXPECT_STREQ(SystemExceptionName(0x80000003), "EXCEPTION_BREAKPOINT");
    EXPECT_STREQ(SystemExceptionName(0xC000008C), "EXCEPTION_ARRAY_BOUNDS_EXCEEDED");
    EXPECT_STREQ(SystemExceptionName(0xE06D7363), "");
    EXPECT_STREQ(SystemExceptionName(0), "");
}

TEST_F(ErrorHandlingTest, FaultReportLayout)
{
    // Each word repeats its index in all four bytes, so a printed word tells its position: word 1
    // is 01010101 and word 239 (0xEF) is EFEFEFEF.
    uint32_t stack[kReportStackWords];
    for (int32_t i = 0; i < kReportStackWords; ++i)
        stack[i] = uint32_t(i) * 0x01010101u;
    platform::SystemException e;
    e.code = platform::kExceptionAccessViolation;
    e.access = platform::AccessKind::Read;
    e.faultAddress = 0;
    e.rip = 0x401000;
    e.rax = 0x7FFC12345678ull;
    // The stack section is read from this address, so the array must outlive every formatting call
    // below.
    e.rsp = uint64_t(uintptr_t(stack));
    SetReportRevisions(1234, 99);
    SetReportMapName("level1");

    char buffer[16384];
    const size_t length = FormatSystemExceptionReport(e, buffer, sizeof buffer);
    const std::string text(buffer, length);
    // The fault report puts a space after the command line; the assertion report does not. The
    // text stops at "ESP:0x" because the array's address differs from run to run.
    const std::string head =
        "cmdLine: brimel.exe -window \n\nversion: Brimel v1.09.8\n(SVN Revision (Executable): 1234)\n"
        "(SVN Revision (Folder): 99)\n(map: level1)\n\ncode: EXCEPTION_ACCESS_VIOLATION reading from 0x00000000\n\n"
        "EIP:0x00401000\nEAX:0x7FFC12345678  EBX:0x00000000  ECX:0x00000000  EDX:0x00000000\n"
        "ESI:0x00000000  EDI:0x00000000\nEBP:0x00000000  ESP:0x";
    EXPECT_EQ(text.substr(0, head.size()), head);
    const size_t stackAt = text.find("\nStack:\n");
    ASSERT_NE(stackAt, std::string::npos);
    // The heading is 8 characters long, and four words of eight digits plus a space make 36.
    EXPECT_EQ(text.substr(stackAt + 8, 36), "00000000 01010101 02020202 03030303 ");
    EXPECT_TRUE(std::regex_search(text, kStackSection));
    EXPECT_EQ(text.substr(text.size() - 10), "EFEFEFEF \n");  // word 239, then the line break

    e.access = platform::AccessKind::Write;
    e.faultAddress = 0xDEADBEEF;
    // The string is built after both arguments are evaluated, so it copies the newly formatted
    // report whichever comes first.
    std::string written(buffer, FormatSystemExceptionReport(e, buffer, sizeof buffer));
    EXPECT_NE(written.find("code: EXCEPTION_ACCESS_VIOLATION writing to 0xDEADBEEF\n"), std::string::npos);

    // The record still says Write, yet no access text may follow the name, and the stack section
    // is left out.
    e.code = platform::kExceptionStackOverflow;
    written.assign(buffer, FormatSystemExceptionReport(e, buffer, sizeof buffer));
    EXPECT_NE(written.find("code: EXCEPTION_STACK_OVERFLOW\n\nEIP"), std::string::npos);
    EXPECT_EQ(written.find("Stack:"), std::string::npos);

    e.code = 0x12345678;
    written.assign(buffer, FormatSystemExceptionReport(e, buffer, sizeof buffer));
    EXPECT_NE(written.find("(map: level1)\n\ncode: \n\nEIP"), std::string::npos);
}

TEST_F(ErrorHandlingTest, FaultInAChildAppendsTheReportAndEndsIt)
{
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // child starts.
    std::ofstream(m_folder.path() + "/crash.txt") << "earlier entry";
    const int status = runChild([] {
        InstallErrorHandling();
        SetReportMapName("m1");
        readAddress(g_nullAddress);
    });
    // Death by signal and a non-zero exit code both pass; a normal exit with 0 would mean the
    // fault was survived.
    EXPECT_FALSE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

    const std::string log = crashLog();
    EXPECT_EQ(log.rfind("earlier entry", 0), 0u);  // appended, not replaced
    EXPECT_TRUE(std::regex_search(log, std::regex("\n\n--- \\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2} -{67}\ncmdLine: ")));
    EXPECT_NE(log.find("\n(map: m1)\n\ncode: EXCEPTION_ACCESS_VIOLATION reading from 0x00000000\n"), std::string::npos)
        << log;
    EXPECT_TRUE(std::regex_search(log, kRegisters)) << log;
    EXPECT_TRUE(std::regex_search(log, kStackSection)) << log;
}

// Outside portable mode the report goes to the user's data folder, whose path the handler fixed
// when it was installed: changing the environment afterwards moves nothing.
TEST_F(ErrorHandlingTest, FaultReportGoesToTheWriteRootFixedAtInstallTime)
{
    const std::string dataHome = m_folder.path() + "/data";
    const int status = runChild([&dataHome] {
        platform::setPortableMode(false);
        unsetenv(platform::kPortableVariable);
        setenv("XDG_DATA_HOME", dataHome.c_str(), 1);
        InstallErrorHandling();
        // Were the path looked up at fault time, it would lead here and the report would be absent
        // from dataHome.
        setenv("XDG_DATA_HOME", "/nonexistent/zq", 1);
        readAddress(g_nullAddress);
    });
    EXPECT_FALSE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_NE(readFile(dataHome + "/Brimel/crash.txt").find("code: EXCEPTION_ACCESS_VIOLATION"), std::string::npos);
    EXPECT_TRUE(crashLog().empty());
}

TEST_F(ErrorHandlingTest, StackOverflowInAChildIsReportedWithoutStack)
{
    const int status = runChild([] {
        InstallErrorHandling();
        platform::test::overflowStack(0);
    });
    EXPECT_FALSE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    const std::string log = crashLog();
    EXPECT_NE(log.find("code: EXCEPTION_STACK_OVERFLOW\n\nEIP:0x"), std::string::npos) << log;
    EXPECT_EQ(log.find("Stack:"), std::string::npos);
}

TEST_F(ErrorHandlingTest, AssertionYesGoesOn)
{
    platform::ScopedQueuedMessageBox box;
    // The answer must be queued before the call, which asks at once. Reaching the next line shows
    // that Yes lets the caller continue.
    box.box.queueAnswer(platform::kIdYes);
    ReportAssertion("CMap::load", "map.cpp", 120);
    const std::string log = crashLog();
    EXPECT_NE(log.find("cmdLine: brimel.exe -window\n\nversion: Brimel v1.09.8\n(SVN Revision (Executable): 0)\n"
                       "(SVN Revision (Folder): 0)\n(map: )\n\ncode: EXCEPTION_BREAKPOINT\n\n"
                       "function: CMap::load ('map.cpp':120)"),
              std::string::npos)
        << log;
    const auto shown = box.box.shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].caption, "exception");
    EXPECT_EQ(shown[0].type & platform::kMbButtonsMask, platform::kMbYesNo);
    const std::string tail = "function: CMap::load ('map.cpp':120)\n\ntry to continue ?";
    // Stops a shorter text here, since the unsigned subtraction below would wrap and substr would
    // throw.
    ASSERT_GE(shown[0].text.size(), tail.size());
    EXPECT_EQ(shown[0].text.substr(shown[0].text.size() - tail.size()), tail);
}

TEST_F(ErrorHandlingTest, AssertionNoEndsTheProgram)
{
    // This style starts the test program afresh for the child, so SetUp runs there too. The empty
    // pattern accepts any error output; what counts is that ReportAssertion does not return.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            platform::ScopedQueuedMessageBox box;
            box.box.queueAnswer(platform::kIdNo);
            ReportAssertion("f", "f.cpp", 1);
        },
        "");
}

TEST_F(ErrorHandlingTest, LibraryErrorsAreLoggedPausedAndShownOutsideTryBrackets)
{
    g_pauses.clear();
    SetErrorPauseFunc(recordPause);
    _exception::setHandler(OnLibraryException);
    platform::ScopedQueuedMessageBox box;

    // Outside a try bracket raise returns after the box; a throw here would fail the test.
    _exception::raise("CChunkFile::open; no file...");
    ASSERT_EQ(box.box.shown().size(), 1u);
    EXPECT_EQ(box.box.shown()[0].caption, "Error");
    EXPECT_EQ(box.box.shown()[0].text.rfind("zq::_exception occured...\n\nCChunkFile::open; no file...\n\n(game paused)", 0),
              0u);

    // Inside a try bracket the call is silent: logged and paused, then thrown, no box.
    _exception::tryOpen();
    // EXPECT_THROW catches the exception, so tryClose still runs and the bracket stays balanced.
    EXPECT_THROW(_exception::raise("second..."), _exception);
    _exception::tryClose();
    EXPECT_EQ(box.box.shown().size(), 1u);

    // One call per error, both with true: the handler pauses in either case and does not resume by
    // itself.
    EXPECT_EQ(g_pauses, (std::vector<bool>{true, true}));
    const std::string log = crashLog();
    EXPECT_NE(log.find("zq::_exception occured...\n\nCChunkFile::open; no file...\n\n(game paused)"), std::string::npos);
    EXPECT_NE(log.find("zq::_exception occured...\n\nsecond...\n\n(game paused)"), std::string::npos);
}
