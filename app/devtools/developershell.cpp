// The application's side of the developer console's commands.
#include "app/devtools/developershell.h"

#include "app/console/debugconsole.h"
#include "app/console/debugwindows.h"
#include "app/console/scriptdebuggerwindows.h"
#include "app/devtools/developermode.h"
#include "app/typedata/itemdbloader.h"
#include "app/typedata/unitgfx.h"
#include "commands/developershell.h"
#include "gui/debugger/dbgcodewindow.h"
#include "sound/soundcalls.h"
#include "zqgen_lib/itemdb/idbhelpers.h"

namespace zq {

namespace {

// Forwards the developer console's commands to the application. The view switches write the global
// view flags, the source-line call drives the code window, and the queries and reloads pass to the
// item database, text, graphics and sound functions. The object keeps no state of its own, so
// every answer reflects the globals at the time of the call.
class AppDeveloperShell final : public IDeveloperShell {
public:
    CDbgConsole* dbgConsole() override { return DbgConsole(); }
    void setConsoleView(bool shown) override { g_consoleView = shown; }
    void setDebuggerView(bool shown) override { g_debuggerView = shown; }
    bool debuggerView() const override { return g_debuggerView; }
    CScriptDebugger* scriptDebugger() override { return CurrentScriptDebugger(); }

    // The code window shows the part with the line selected; the debugger view brings it up.
    void showSourceLine(CScriptCodePart* part, int32_t line) override
    {
        // The cast also gives null when the window is of another type. Then, or without a part,
        // the debugger view stays as it was.
        auto* code = dynamic_cast<CDbgCodeWindow*>(DebugWindow(kDebugCodeWindow));
        if (!code || !part)
            return;
        code->showCodePartInCodeWindow(part);
        code->body().ensureLineVisible(line);
        code->body().setCursorLine(line);
        g_debuggerView = true;
        SelectDebugWindow(kDebugCodeWindow);
    }

    bool itemDbChanged() override { return HasItemDbChanged(); }
    bool textDbChanged() override { return HasTextDbChanged(); }
    bool reloadItemDb() override { return LoadItemDb(); }

    void reloadTypeMeshes() override
    {
        LoadMeshes();
        // Runs over the item types loaded now, so a changed item database has to be reloaded first
        // for its types to be covered.
        for (size_t type = 0; type < g_itemDb.items.size(); ++type)
            LoadUnitG3D(int16_t(type), true);
    }

    void reloadTextDbs() override { LoadTextDbs(); }
    void reloadSounds() override { g_soundCalls.loadSounds(); }
};

AppDeveloperShell g_appDeveloperShell;

}  // namespace

void InstallAppDeveloperShell()
{
    // Only the address is handed over; the object has static storage and lives until the program
    // ends.
    installDeveloperShell(&g_appDeveloperShell);
}

}  // namespace zq
