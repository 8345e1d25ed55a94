// The game's window presentation, the windows' view of the program and the script console.
#include "app/console/debugconsole.h"

#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "app/console/debugwindows.h"
#include "app/devtools/developermode.h"
#include "app/frame/gamewindow.h"
#include "app/reports/logfiles.h"
#include "app/scripts/scriptengineslot.h"
#include "app/startup/commandline.h"
#include "app/view/viewposition.h"
#include "commands/session/localparty.h"
#include "gfx/fonts/font.h"
#include "gfx/gameengine/gfxenginebrimel.h"
#include "gfx/sprites/puregfxlist.h"
#include "gui/debugger/consolewindow.h"
#include "gui/windows/windowenvironment.h"
#include "gui/windows/wpbrimel.h"
#include "platform/threads/clock.h"
#include "zqgen_lib/resources/resptrlist.h"
#include "zqscript_lib/script.h"

namespace zq {

namespace {

// The developer level at which the debugger shows internal code parts and all stack frames.
constexpr int32_t kDevLevelUnlock = 1000;
constexpr const char* kConsoleFontName = "fnt_system";

class GameWindowEnvironment : public IWindowEnvironment {
public:
    uint32_t modifierKeys() const override { return g_modifierKeys; }
    bool developerUnlocked() const override { return g_devLevel >= kDevLevelUnlock; }
    uint32_t timeMs() const override { return platform::monotonicMs(); }
    int32_t screenWidth() const override { return g_screenWidth; }
    int32_t screenHeight() const override { return g_screenHeight; }
    int32_t localParty() const override { return getLocalParty(); }
    bool isDedicatedServer() const override { return g_dedicatedServer; }
};

GameWindowEnvironment g_windowEnvironment;
std::unique_ptr<CWPBrimel> g_windowPresentation;
CFont g_consoleFont;
std::unique_ptr<CDbgConsole> g_dbgConsole;

// A script's print output: besides standard output, in the console window and the log file.
void showPrintedText(const char* text)
{
    if (g_dbgConsole)
        g_dbgConsole->addText(text);
    LogWriteFileText(text);
}

// The log's lines: where they were shown before the console existed, and in the console window.
// The window belongs to the thread that made it; other threads' lines wait for its next frame.
constexpr size_t kPendingLogLimit = 65536;
LogConsoleSink g_terminalLogSink = nullptr;
std::thread::id g_consoleThread;
std::mutex g_pendingLogLock;
std::string g_pendingLog;

void showLogLine(const char* line)
{
    if (g_terminalLogSink)
        g_terminalLogSink(line);
    if (!line || !*line)
        return;
    if (std::this_thread::get_id() == g_consoleThread) {
        ShowPendingLogLines();
        if (g_dbgConsole)
            g_dbgConsole->addText(line);
        return;
    }
    std::lock_guard guard(g_pendingLogLock);
    if (g_pendingLog.size() < kPendingLogLimit)
        g_pendingLog += line;
}

}  // namespace

void ShowPendingLogLines()
{
    std::string lines;
    {
        std::lock_guard guard(g_pendingLogLock);
        lines.swap(g_pendingLog);
    }
    if (!lines.empty() && g_dbgConsole)
        g_dbgConsole->addText(lines.c_str());
}

const CFont* ConsoleFont()
{
    if (auto* list = dynamic_cast<CPureGfxList*>(g_resGfx.findResource(kConsoleFontName)))
        g_consoleFont.setGlyphs(list);
    return &g_consoleFont;
}

void ForgetConsoleFontGlyphs()
{
    g_consoleFont.setGlyphs(nullptr);
}

void InitWindowLibrary()
{
    if (!g_dbgConsole) {
        g_windowPresentation = std::make_unique<CWPBrimel>(g_gfxEngine);
        SetWindowPresentation(g_windowPresentation.get());
        SetWindowEnvironment(&g_windowEnvironment);
        g_dbgConsole = std::make_unique<CDbgConsole>(ConsoleFont());
        g_dbgConsole->setDefaultContext(&shellScripts().console.engine());
        SetDebugWindow(kDebugConsoleWindow, g_dbgConsole.get());
        setScriptPrintHook(showPrintedText);
        g_consoleThread = std::this_thread::get_id();
    }
    if (logConsoleSink() != showLogLine) {
        g_terminalLogSink = logConsoleSink();
        setLogConsoleSink(showLogLine);
    }
}

CDbgConsole* DbgConsole()
{
    return g_dbgConsole.get();
}

}  // namespace zq
