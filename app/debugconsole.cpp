// The game's window presentation, the windows' view of the program and the script console.
#include "app/debugconsole.h"

#include <memory>

#include "app/commandline.h"
#include "app/debugwindows.h"
#include "app/developermode.h"
#include "app/gamewindow.h"
#include "app/scriptengineslot.h"
#include "app/viewposition.h"
#include "commands/localparty.h"
#include "gfx/font.h"
#include "gfx/gfxenginebrimel.h"
#include "gfx/puregfxlist.h"
#include "gui/consolewindow.h"
#include "gui/windowenvironment.h"
#include "gui/wpbrimel.h"
#include "platform/clock.h"
#include "zqgen_lib/resptrlist.h"

namespace zq {

namespace {

// The developer level at which the debugger shows internal code parts and all stack frames.
constexpr int32_t kDevLevelUnlock = 1000;
// Connects the window library to the program. GameWindowEnvironment answers the windows' questions
// from the program's globals at the moment of each call, and InitWindowLibrary installs it and the
// presentation before it builds the console. DbgConsole returns null until that has happened.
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

// Statics of one file are destroyed in reverse order, so the console goes before the font and the
// presentation declared above it.
GameWindowEnvironment g_windowEnvironment;
std::unique_ptr<CWPBrimel> g_windowPresentation;
CFont g_consoleFont;
std::unique_ptr<CDbgConsole> g_dbgConsole;

}  // namespace

// Looks the glyph list up again on each call. While the resource is missing or of another type,
// the font keeps the glyphs it had; the returned address is never null and stays the same.
const CFont* ConsoleFont()
{
    if (auto* list = dynamic_cast<CPureGfxList*>(g_resGfx.findResource(kConsoleFontName)))
        g_consoleFont.setGlyphs(list);
    return &g_consoleFont;
}

void InitWindowLibrary()
{
    // The console stands for the whole set-up, so a second call leaves before it could replace the
    // presentation already installed.
    if (g_dbgConsole)
        return;
    g_windowPresentation = std::make_unique<CWPBrimel>(g_gfxEngine);
    SetWindowPresentation(g_windowPresentation.get());
    SetWindowEnvironment(&g_windowEnvironment);
    g_dbgConsole = std::make_unique<CDbgConsole>(ConsoleFont());
    g_dbgConsole->setDefaultContext(&shellScripts().console.engine());
    SetDebugWindow(kDebugConsoleWindow, g_dbgConsole.get());
}

CDbgConsole* DbgConsole()
{
    return g_dbgConsole.get();
}

}  // namespace zq
