// The game's window presentation, the windows' view of the program and the script console.
#include "app/console/debugconsole.h"

#include <memory>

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

}  // namespace

const CFont* ConsoleFont()
{
    if (auto* list = dynamic_cast<CPureGfxList*>(g_resGfx.findResource(kConsoleFontName)))
        g_consoleFont.setGlyphs(list);
    return &g_consoleFont;
}

void InitWindowLibrary()
{
    if (g_dbgConsole)
        return;
    g_windowPresentation = std::make_unique<CWPBrimel>(g_gfxEngine);
    SetWindowPresentation(g_windowPresentation.get());
    SetWindowEnvironment(&g_windowEnvironment);
    g_dbgConsole = std::make_unique<CDbgConsole>(ConsoleFont());
    g_dbgConsole->setDefaultContext(&shellScripts().console.engine());
    SetDebugWindow(kDebugConsoleWindow, g_dbgConsole.get());
    setScriptPrintHook(showPrintedText);
}

CDbgConsole* DbgConsole()
{
    return g_dbgConsole.get();
}

}  // namespace zq
