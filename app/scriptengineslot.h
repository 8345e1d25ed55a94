#pragma once
// CScriptEngineSlot: one of the shell's script engines (the start-up loader, the console, the
// menu, the game and the keep-alive script). It holds the engine object, which loads the files
// (through the include folders, the ".script" text or else its scrambled ".scry" form) and keeps
// the include folders, defines and the parent link. Compiling and running are not part of the
// engine yet: they are logged and skipped, and the labels asked for are noted. When the engine
// compiles and runs, these steps call it and the notes go.

#include "zqscript_lib/script.h"

#include <string>
#include <vector>

namespace zq {

class CScriptEngineSlot {
public:
    explicit CScriptEngineSlot(const char* name);
    virtual ~CScriptEngineSlot() = default;
    CScriptEngineSlot(const CScriptEngineSlot&) = delete;
    CScriptEngineSlot& operator=(const CScriptEngineSlot&) = delete;

    const char* name() const { return m_name.c_str(); }
    CScript& engine() { return m_engine; }

    // Drops the loaded code and the started labels; include folders and predefines stay.
    void reset();
    void addIncludeFolder(const char* folder);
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
    // Starts a thread at the label (empty: at the first line).
    bool start(const char* label);
    // Runs the threads for at most the time given.
    bool process(int milliseconds);

    const char* lastError() const { return m_engine.getError(); }
    const std::vector<std::string>& includeFolders() const { return m_engine.includeFolders; }
    // The path of the last code part loaded ("<direct>" for direct code); empty before a load.
    std::string loadedPath() const;
    const std::vector<std::string>& startedLabels() const { return m_startedLabels; }

private:
    std::string m_name;
    CScript m_engine;
    CScriptEngineSlot* m_parent = nullptr;
    std::vector<std::string> m_startedLabels;
};

// The shell's script engines, program-wide.
struct ShellScripts {
    CScriptEngineSlot loader{"loader"};
    CScriptEngineSlot console{"console"};
    CScriptEngineSlot menu{"menu"};
    CScriptEngineSlot game{"game"};
    CScriptEngineSlot keepAlive{"keep-alive"};

    // Back to the engines as they are before start-up.
    void resetAll();
};
ShellScripts& shellScripts();

}  // namespace zq
