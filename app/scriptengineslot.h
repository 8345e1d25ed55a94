#pragma once
// CScriptEngineSlot: what the shell asks of one of its script engines (the start-up loader, the
// console, the menu, the game and the keep-alive script) while the script engine cannot yet
// compile and run scripts: include folders, defines, the parent link, the file or direct code
// loaded and the labels started. Files are found as the engine finds them (the working folder,
// then each include folder; the ".script" text, else its scrambled ".scry" form), always inside
// the game folder. Compiling and running are logged and skipped. When the engine object can run
// scripts, the shell's scripts become engine objects and this class goes.

#include <string>
#include <utility>
#include <vector>

namespace zq {

class CScriptEngineSlot {
public:
    explicit CScriptEngineSlot(const char* name);
    virtual ~CScriptEngineSlot() = default;

    const char* name() const { return m_name.c_str(); }

    // Drops the loaded code, the started labels and the last error; include folders and defines
    // stay.
    void reset();
    void addIncludeFolder(const char* folder);
    // Sets (or replaces) a define.
    void define(const char* name, const char* value);
    // The define's value; null when it is not defined.
    const char* getDefine(const char* name) const;
    // Runs in the context of the parent script (null: none).
    void setParent(CScriptEngineSlot* parent) { m_parent = parent; }
    CScriptEngineSlot* parent() const { return m_parent; }

    // Finds and reads the file; false with the last error "File: %s not found..." when it is absent.
    bool loadFile(const char* file);
    // The direct code "<direct>" as the only code part.
    void setDirectCode(const char* text);
    bool compile();
    // Starts a thread at the label (empty: at the first line).
    bool start(const char* label);
    // Runs the threads for at most the time given.
    bool process(int milliseconds);

    const std::string& lastError() const { return m_lastError; }
    const std::vector<std::string>& includeFolders() const { return m_includeFolders; }
    // The path of the loaded file as found, "<direct>" for direct code; empty before a load.
    const std::string& loadedPath() const { return m_loadedPath; }
    const std::vector<std::string>& startedLabels() const { return m_startedLabels; }

private:
    std::string m_name;
    std::vector<std::string> m_includeFolders;
    std::vector<std::pair<std::string, std::string>> m_defines;
    CScriptEngineSlot* m_parent = nullptr;
    std::string m_loadedPath;
    std::string m_lastError;
    std::vector<std::string> m_startedLabels;
};

// The shell's script engines, program-wide.
struct ShellScripts {
    CScriptEngineSlot loader{"loader"};
    CScriptEngineSlot console{"console"};
    CScriptEngineSlot menu{"menu"};
    CScriptEngineSlot game{"game"};
    CScriptEngineSlot keepAlive{"keep-alive"};
};
ShellScripts& shellScripts();

}  // namespace zq
