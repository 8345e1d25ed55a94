// Creation and destruction of the game script's debugger and its windows.
#include "app/console/scriptdebuggerwindows.h"

#include "app/console/debugconsole.h"
#include "app/console/debugwindows.h"
#include "app/devtools/developermode.h"
#include "app/scripts/scriptengineslot.h"
#include "gui/debugger/consolewindow.h"
#include "gui/debugger/dbgcodewindow.h"
#include "gui/debugger/dbgexpressionwindow.h"
#include "gui/debugger/dbgfileswindow.h"
#include "gui/debugger/dbgstackwindow.h"
#include "gui/debugger/dbgthreadswindow.h"
#include "zqscript_lib/script.h"
#include "zqscript_lib/scriptdebugger.h"

#include <memory>

namespace zq {

namespace {

// Owns the script debugger and its five windows as one set that is made and dropped together.
// Creation builds the windows around the debugger, publishes them in the slot table and then links
// console and script; destruction undoes the links before it frees the set. The slot table, the
// console and the script hold plain pointers into this set, so those must be cleared while the
// objects still exist.
struct DebuggerWindows {
    std::unique_ptr<CScriptDebugger> debugger;
    std::unique_ptr<CDbgCodeWindow> code;
    std::unique_ptr<CDbgThreadsWindow> threads;
    std::unique_ptr<CDbgFilesWindow> files;
    std::unique_ptr<CDbgStackWindow> stack;
    std::unique_ptr<CDbgExpressionWindow> expression;
};

DebuggerWindows g_debugger;

// Call with true only after all five windows are made, and with false before they are freed. The
// console's slot is not touched, since its window lives on.
void fillSlots(bool filled)
{
    SetDebugWindow(kDebugCodeWindow, filled ? g_debugger.code.get() : nullptr);
    SetDebugWindow(kDebugThreadsWindow, filled ? g_debugger.threads.get() : nullptr);
    SetDebugWindow(kDebugFilesWindow, filled ? g_debugger.files.get() : nullptr);
    SetDebugWindow(kDebugStackWindow, filled ? g_debugger.stack.get() : nullptr);
    SetDebugWindow(kDebugExpressionWindow, filled ? g_debugger.expression.get() : nullptr);
}

// New windows start hidden; the debugger view shows its active window again.
void showActiveWindowOnly()
{
    // The bound is the console's index, 5, so slots 0 to 4 are cleared. They are used without a
    // null test and must be filled by now.
    for (int32_t index = 0; index < kDebugConsoleWindow; ++index)
        DebugWindow(index)->clearFlags(WF_ACTIVE);
    // Has no effect outside the debugger view, which leaves the five windows hidden.
    SelectDebugWindow(ActiveDebugWindow());
}

}  // namespace

void CreateScriptDebugger()
{
    DestroyScriptDebugger();
    CScript& script = shellScripts().game.engine();
    const CFont* font = ConsoleFont();
    g_debugger.debugger = std::make_unique<CScriptDebugger>(&script);
    CScriptDebugger* debugger = g_debugger.debugger.get();
    g_debugger.code = std::make_unique<CDbgCodeWindow>(font, debugger);
    g_debugger.threads = std::make_unique<CDbgThreadsWindow>(font, debugger, g_debugger.code.get());
    g_debugger.files = std::make_unique<CDbgFilesWindow>(font, debugger, g_debugger.code.get());
    g_debugger.stack = std::make_unique<CDbgStackWindow>(font, debugger);
    g_debugger.expression = std::make_unique<CDbgExpressionWindow>(font, debugger);
    fillSlots(true);
    showActiveWindowOnly();
    if (CDbgConsole* console = DbgConsole())
        console->setDebugger(debugger);
    // Linked last, when the windows, their slots and the console are ready for the script's
    // debugger.
    script.debugger = debugger;
}

void DestroyScriptDebugger()
{
    // The debugger pointer stands for the whole set, so a second call in a row does nothing.
    if (!g_debugger.debugger)
        return;
    CScriptDebugger& debugger = *g_debugger.debugger;
    // A script the debugger holds at a stop runs on without it.
    if (debugger.script) {
        if (debugger.script->runState == CScript::RS_PAUSED)
            debugger.continueRun();
        // Cleared only while it still points here, so a link to another debugger survives.
        if (debugger.script->debugger == &debugger)
            debugger.script->debugger = nullptr;
    }
    fillSlots(false);
    if (CDbgConsole* console = DbgConsole(); console && console->debugger() == &debugger)
        console->setDebugger(nullptr);
    // Frees the debugger and the windows; the local reference above must not be used after this.
    g_debugger = DebuggerWindows{};
}

CScriptDebugger* CurrentScriptDebugger()
{
    return g_debugger.debugger.get();
}

}  // namespace zq
