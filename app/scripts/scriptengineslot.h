#pragma once
// The shell's script engines (the start-up loader, the console, the menu, the game and the
// keep-alive script), each a CScriptEngineSlot: the engine object, which loads the files (through
// the include folders, the ".script" text or else its scrambled ".scry" form), compiles and runs
// them, with the parent link and the labels the shell started (for the tests). The engine's class
// gives its commands: the loader holds the game's functions, the console, menu and keep-alive
// engines also the console commands, and the level script ("game") only the built-ins: it reaches
// the game through its parent.

#include "zqscript_lib/script.h"

#include <memory>
#include <string>
#include <vector>

namespace zq {

enum class ScriptEngineKind {
    Loader,   // CScriptIG
    Console,  // CScriptDbgConsole
    Level     // a plain CScript
};

class CScriptEngineSlot {
public:
    CScriptEngineSlot(const char* name, ScriptEngineKind kind);
    virtual ~CScriptEngineSlot() = default;
    CScriptEngineSlot(const CScriptEngineSlot&) = delete;
    CScriptEngineSlot& operator=(const CScriptEngineSlot&) = delete;

    const char* name() const { return m_name.c_str(); }
    CScript& engine() { return *m_engine; }

    // Drops the loaded code and the started labels; include folders and predefines stay.
    void reset();
    void addIncludeFolder(const char* folder);
    // Replaces the include folders that the previous level added by these; the others stay, so
    // that a level never finds its scripts in an earlier level's folder.
    void setLevelIncludeFolders(const std::vector<std::string>& folders);
    // Drops every include folder.
    void clearIncludeFolders();
    // Sets a predefine (it outlives reset).
    void define(const char* name, const char* value);
    // The define's value; null when it is not defined.
    const char* getDefine(const char* name) const;
    // Links the script to the parent's running thread (null: no parent).
    void setParent(CScriptEngineSlot* parent);
    CScriptEngineSlot* parent() const { return m_parent; }

    bool loadFile(const char* file);
    void setDirectCode(const char* text);
    bool compile();
    // Starts the main thread at the label (empty: at the first line).
    bool start(const char* label);
    // Runs the threads once with the time given; false on a runtime error.
    bool process(int milliseconds);
    // Starts at the label and runs the script to its end; false on a runtime error.
    bool runToEnd(const char* label);

    const char* lastError() const { return m_engine->getError(); }
    const std::vector<std::string>& includeFolders() const { return m_engine->includeFolders; }
    // The path of the file loaded first ("<direct>" for direct code); empty before a load.
    std::string loadedPath() const;
    const std::vector<std::string>& startedLabels() const { return m_startedLabels; }

private:
    std::string m_name;
    std::unique_ptr<CScript> m_engine;
    CScriptEngineSlot* m_parent = nullptr;
    std::vector<std::string> m_startedLabels;
    std::vector<std::string> m_levelFolders;
};

// The shell's script engines, program-wide.
struct ShellScripts {
    CScriptEngineSlot loader{"loader", ScriptEngineKind::Loader};
    CScriptEngineSlot console{"console", ScriptEngineKind::Console};
    CScriptEngineSlot menu{"menu", ScriptEngineKind::Console};
    CScriptEngineSlot game{"game", ScriptEngineKind::Level};
    CScriptEngineSlot keepAlive{"keep-alive", ScriptEngineKind::Console};

    // Attaches the listener that frees the objects of ended level-script threads.
    ShellScripts();

    // Back to the engines as they are before start-up.
    void resetAll();
};
ShellScripts& shellScripts();

}  // namespace zq
