#pragma once
// The application's parts that the developer console's commands reach: the console window and
// the two console views, the script debugger and its code window, and the reloads of the item
// database, the text databases, the sounds and the unit meshes while the game runs. The
// application installs its side at start-up; tests install a fake. Without one a quiet default
// answers (no console, no debugger, nothing changed, nothing reloaded).

#include <cstdint>

namespace zq {

class CDbgConsole;
class CScriptDebugger;
struct CScriptCodePart;

class IDeveloperShell {
public:
    virtual ~IDeveloperShell() = default;

    // The script console window; null where there is none (the dedicated server, tests).
    virtual CDbgConsole* dbgConsole() { return nullptr; }
    // The console view (the console window shown) and the debugger view.
    virtual void setConsoleView(bool shown) { (void)shown; }
    virtual void setDebuggerView(bool shown) { (void)shown; }
    virtual bool debuggerView() const { return false; }

    // The game script's debugger; null while there is none.
    virtual CScriptDebugger* scriptDebugger() { return nullptr; }
    // Shows the code part in the debugger's code window with the source line (from 0) scrolled to
    // and selected; nothing without a code window.
    virtual void showSourceLine(CScriptCodePart* part, int32_t line)
    {
        (void)part;
        (void)line;
    }

    // Whether the file time of the item database, or of the maps' text database, changed since
    // the previous question (the first question only records it).
    virtual bool itemDbChanged() { return false; }
    virtual bool textDbChanged() { return false; }
    // Reads the item database again; false when it could not be read.
    virtual bool reloadItemDb() { return false; }
    // Loads the meshes of the object types again, then each type group's 3D mesh with its named
    // points, replacing what is loaded.
    virtual void reloadTypeMeshes() {}
    // Reads the text databases again.
    virtual void reloadTextDbs() {}
    // Loads the sounds again.
    virtual void reloadSounds() {}
};

// The installed side (the quiet default when none is installed).
IDeveloperShell& developerShell();
// Installs it; null restores the quiet default. The caller keeps ownership.
void installDeveloperShell(IDeveloperShell* shell);

}  // namespace zq
