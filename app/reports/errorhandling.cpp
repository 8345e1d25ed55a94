// The error reports of library errors, assertions and processor faults, and the crash log.
#include "app/reports/errorhandling.h"

#include "app/frame/gamewindow.h"
#include "app/reports/version.h"
#include "gfx/engine/gfxcache.h"
#include "platform/crash/crashlogfile.h"
#include "platform/crash/safetext.h"
#include "platform/msgbox/msgbox.h"
#include "platform/process/commandline.h"
#include "platform/window/windowsystem.h"
#include "platform/window/winmsg.h"
#include "zqgen_lib/diagnostics/crashlog.h"
#include "zqgen_lib/diagnostics/exception.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace zq {

namespace {

using platform::SafeText;
using platform::SystemException;

// Header values, in fixed buffers so that the fault handler can read them.
char g_commandLine[4096] = {};
// Set only after g_commandLine holds its text; from then on commandLine() leaves the buffer as it
// is.
std::atomic<bool> g_commandLineSet{false};
std::atomic<int32_t> g_revisionExecutable{0};
std::atomic<int32_t> g_revisionFolder{0};
char g_mapName[260] = {};
std::atomic<GamePauseFunc> g_pause{nullptr};

// The fault report is built here: the alternate signal stack is small.
char g_faultReport[16384];

// Cuts the text to capacity - 1 characters; null gives an empty text. strncpy writes no terminator
// when it has to cut, hence the explicit one. The capacity must be at least 1.
void copyText(char* to, size_t capacity, const char* from)
{
    std::strncpy(to, from ? from : "", capacity - 1);
    to[capacity - 1] = '\0';
}

// Fetches the process's command line on the first call unless SetReportCommandLine came earlier.
// The fetch goes through a string object, so the fault report reads g_commandLine directly instead
// of calling this.
const char* commandLine()
{
    if (!g_commandLineSet.load()) {
        copyText(g_commandLine, sizeof g_commandLine, platform::processCommandLine().c_str());
        g_commandLineSet.store(true);
    }
    return g_commandLine;
}

// Gives the game window the windowed style and minimises it, so the box shows over the desktop.
void windowForReport()
{
    platform::WindowSystem* system = platform::WindowSystem::current();
    if (!system)
        return;
    // Before the game window exists, the window system's main window stands in for it.
    const platform::WindowHandle window = g_gameWindow ? g_gameWindow : system->mainWindow();
    if (!system->isWindow(window))
        return;
    SetWindowStyle(window, false);
    system->showWindow(window, platform::SW_MINIMIZE);
}

// The box of the reports: caption "exception", Yes and No; true for Yes.
bool askToContinue(_string& text)
{
    // Changes the caller's text. ReportAssertion has logged it by then, so the question shows in
    // the box but not in the crash log.
    text.append("\n\ntry to continue ?");
    windowForReport();
    return messageBox(text.text(), "exception", platform::kMbYesNo) != platform::kIdNo;
}

void appendRegister(SafeText& out, const char* label, uint64_t value)
{
    out.append(label).append(":0x").appendHex(value, 8);
}

struct NamedRegister {
    const char* label;
    uint64_t value;
};

// One line of registers, two spaces apart.
void appendRegisterLine(SafeText& out, std::initializer_list<NamedRegister> registers)
{
    // Empty for the first register only, so the blanks stand between registers and not at the
    // start of the line.
    const char* separator = "";
    for (const NamedRegister& reg : registers) {
        out.append(separator);
        appendRegister(out, reg.label, reg.value);
        separator = "  ";
    }
    out.appendChar('\n');
}

// Lists the 32-bit words from the stack pointer upwards: 240 words make 30 lines of eight and
// cover 960 bytes.
void appendStack(SafeText& out, uint64_t stackPointer)
{
    out.append("\nStack:\n");
    for (int32_t i = 0; i < kReportStackWords; ++i) {
        uint32_t word = 0;
        const auto* at = reinterpret_cast<const void*>(uintptr_t(stackPointer + uint64_t(i) * 4));
        // The stack pointer of a faulted process may lead to unmapped memory. A word that can't be
        // read in full becomes eight question marks, and the listing goes on with the next one.
        if (platform::readMemorySafely(at, &word, sizeof word) == sizeof word)
            out.appendHex(word, 8);
        else
            out.append("????????");
        out.appendChar(' ');
        // Counts from one: the break follows i = 7, 15 and so on. As 240 is a multiple of 8, the
        // last line is ended too.
        if ((i + 1) % kReportStackWordsPerLine == 0)
            out.appendChar('\n');
    }
}

}  // namespace

void SetReportCommandLine(const char* text)
{
    // The text is copied before the flag is set. Once it is set, commandLine() no longer replaces
    // this text with the process's own command line.
    copyText(g_commandLine, sizeof g_commandLine, text);
    g_commandLineSet.store(true);
}

void SetReportRevisions(int32_t executable, int32_t folder)
{
    g_revisionExecutable.store(executable);
    g_revisionFolder.store(folder);
}

void SetReportMapName(const char* mapName)
{
    copyText(g_mapName, sizeof g_mapName, mapName);
}

// Null turns the pausing off again, since OnLibraryException checks the pointer before it calls.
void SetErrorPauseFunc(GamePauseFunc pause)
{
    g_pause.store(pause);
}

void InitErrorBoxHooks(platform::WindowHandle gameWindow, MessageBoxHook beforeBox, MessageBoxHook afterBox)
{
    CMessage::setOwnerWindow(gameWindow);
    CMessage::setInfoMode(3);
    CMessage::setHooks(beforeBox, afterBox);
    setGfxAssertionHandler(ReportAssertion);
}

// The silent flag holds back only the box: the crash log entry and the pause happen either way.
void OnLibraryException(const _string& text, bool silent)
{
    _string report;
    report.format("zq::_exception occured...\n\n%s\n\n(game paused)", text.text());
    // Logged before the box opens, so the error is on record even if the program ends while the
    // box waits for an answer.
    _crashlog::append(report.text());
    // The report goes in as an argument and not as the format, so a percent sign in the error's
    // text is shown as it stands.
    if (!silent)
        errorBox("%s", report.text());
    if (const GamePauseFunc pause = g_pause.load())
        pause(true);
}

void ReportAssertion(const char* function, const char* file, int32_t line)
{
    // Builds the same header as the fault report, with a fixed exception code since no processor
    // fault is involved. It may allocate, so it must not be called from the signal handler.
    _string text;
    text.format("cmdLine: %s\n\nversion: %s\n(SVN Revision (Executable): %d)\n(SVN Revision (Folder): %d)\n"
                "(map: %s)\n\ncode: EXCEPTION_BREAKPOINT\n\nfunction: %s ('%s':%d)",
                commandLine(), kGameVersionText, int(g_revisionExecutable.load()), int(g_revisionFolder.load()),
                g_mapName, function ? function : "", file ? file : "", int(line));
    _crashlog::append(text.text());
    if (!askToContinue(text))
        std::abort();
}

// Searches a constant table without allocating, which lets the fault report call it inside the
// signal handler. A code that isn't listed leaves the report's code entry without a name.
const char* SystemExceptionName(uint32_t code)
{
    static constexpr struct {
        uint32_t code;
        const char* name;
    } kNames[] = {
        {platform::kExceptionDatatypeMisalignment, "EXCEPTION_DATATYPE_MISALIGNMENT"},
        {platform::kExceptionBreakpoint, "EXCEPTION_BREAKPOINT"},
        {platform::kExceptionSingleStep, "EXCEPTION_SINGLE_STEP"},
        {platform::kExceptionAccessViolation, "EXCEPTION_ACCESS_VIOLATION"},
        {platform::kExceptionInPageError, "EXCEPTION_IN_PAGE_ERROR"},
        {platform::kExceptionIllegalInstruction, "EXCEPTION_ILLEGAL_INSTRUCTION"},
        {platform::kExceptionNoncontinuableException, "EXCEPTION_NONCONTINUABLE_EXCEPTION"},
        {platform::kExceptionInvalidDisposition, "EXCEPTION_INVALID_DISPOSITION"},
        {platform::kExceptionArrayBoundsExceeded, "EXCEPTION_ARRAY_BOUNDS_EXCEEDED"},
        {platform::kExceptionFltDenormalOperand, "EXCEPTION_FLT_DENORMAL_OPERAND"},
        {platform::kExceptionFltDivideByZero, "EXCEPTION_FLT_DIVIDE_BY_ZERO"},
        {platform::kExceptionFltInexactResult, "EXCEPTION_FLT_INEXACT_RESULT"},
        {platform::kExceptionFltInvalidOperation, "EXCEPTION_FLT_INVALID_OPERATION"},
        {platform::kExceptionFltOverflow, "EXCEPTION_FLT_OVERFLOW"},
        {platform::kExceptionFltStackCheck, "EXCEPTION_FLT_STACK_CHECK"},
        {platform::kExceptionFltUnderflow, "EXCEPTION_FLT_UNDERFLOW"},
        {platform::kExceptionIntDivideByZero, "EXCEPTION_INT_DIVIDE_BY_ZERO"},
        {platform::kExceptionIntOverflow, "EXCEPTION_INT_OVERFLOW"},
        {platform::kExceptionPrivInstruction, "EXCEPTION_PRIV_INSTRUCTION"},
        {platform::kExceptionStackOverflow, "EXCEPTION_STACK_OVERFLOW"},
    };
    for (const auto& entry : kNames) {
        if (entry.code == code)
            return entry.name;
    }
    return "";
}

// Uses only the fixed buffers, the atomics and SafeText, because a fault can strike while the heap
// is locked or damaged. The command line must be in g_commandLine beforehand; InstallErrorHandling
// sees to that.
size_t FormatSystemExceptionReport(const SystemException& e, char* buffer, size_t capacity)
{
    SafeText out(buffer, capacity);
    out.append("cmdLine: ").append(g_commandLine).append(" \n\nversion: ").append(kGameVersionText);
    out.append("\n(SVN Revision (Executable): ").appendDec(g_revisionExecutable.load());
    out.append(")\n(SVN Revision (Folder): ").appendDec(g_revisionFolder.load());
    out.append(")\n(map: ").append(g_mapName).append(")\n\ncode: ").append(SystemExceptionName(e.code));
    // An access violation alone carries an address worth printing. Every access kind other than
    // Write is worded as reading.
    if (e.code == platform::kExceptionAccessViolation) {
        out.append(e.access == platform::AccessKind::Write ? " writing to 0x" : " reading from 0x");
        out.appendHex(e.faultAddress, 8);
    }
    out.append("\n\n");
    // The labels are the 32-bit register names, while the values come from the 64-bit registers,
    // such as rip for EIP.
    appendRegisterLine(out, {{"EIP", e.rip}});
    appendRegisterLine(out, {{"EAX", e.rax}, {"EBX", e.rbx}, {"ECX", e.rcx}, {"EDX", e.rdx}});
    appendRegisterLine(out, {{"ESI", e.rsi}, {"EDI", e.rdi}});
    appendRegisterLine(out, {{"EBP", e.rbp}, {"ESP", e.rsp}});
    // For a stack overflow the report ends with the registers and lists no stack words.
    if (e.code != platform::kExceptionStackOverflow)
        appendStack(out, e.rsp);
    return out.size();
}

// Builds the text in the static g_faultReport, so the handler needs little stack, and passes the
// length along with it.
void TranslateSystemException(const SystemException& exception)
{
    const size_t length = FormatSystemExceptionReport(exception, g_faultReport, sizeof g_faultReport);
    platform::appendCrashLogSafe(g_faultReport, length);
}

void InstallErrorHandling()
{
    // Called for its side effect: it fills g_commandLine while allocating is still allowed. This
    // and the log path must be settled before the fault handler is installed, as a fault may come
    // right after.
    commandLine();
    _exception::setHandler(OnLibraryException);
    platform::setCrashLogPath("");
    platform::installSystemExceptionHandler(TranslateSystemException);
}

}  // namespace zq
