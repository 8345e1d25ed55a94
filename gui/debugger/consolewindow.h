#pragma once
// CConsoleWindow: a titled text window with a command line below its body; new lines stay in
// view. CDbgConsole: the script console built on it; every command typed is echoed and evaluated
// as script text in the context of a script thread, and errors are written back as lines.

#include <cstdint>
#include <string>

#include "gui/textwindows/singlelinewindows.h"
#include "gui/textwindows/titledwindows.h"

namespace zq {

class CScript;
class CScriptDebugger;
class CScriptThread;

class CConsoleWindow : public CTitledWindow {
public:
    explicit CConsoleWindow(const CFont* font);
    // The input line is a child; its view and controller are embedded here.
    ~CConsoleWindow() override = default;

    CInputLineWindow& inputLine() { return *m_inputLine; }

protected:
    CInputLineWindowView m_inputLineView;
    CInputLineWindowCtrl m_inputLineCtrl;
    CInputLineWindow* m_inputLine;
};

class CConsoleWindowView : public CTitledWindowView {
};

class CConsoleWindowCtrl : public CTitledWindowCtrl {
public:
    // Ctrl with left or right scrolls the body, other arrows go to the command line, the rest to
    // every child.
    bool onInput(uint32_t windowHandle, uint32_t message, uint64_t wParam, int64_t lParam) override;
};

class CDbgConsole : public CConsoleWindow {
public:
    static constexpr int32_t kBodyLines = 1000;

    explicit CDbgConsole(const CFont* font);

    void setDebugger(CScriptDebugger* debugger) { m_debugger = debugger; }
    CScriptDebugger* debugger() const { return m_debugger; }
    void setDefaultContext(CScript* script) { m_defaultContext = script; }
    CScript* defaultContext() const { return m_defaultContext; }
    // The debugger's selected thread, else the main thread of the default context, else null.
    CScriptThread* contextThread() const;

private:
    CScriptDebugger* m_debugger = nullptr;
    CScript* m_defaultContext = nullptr;
};

class CDbgConsoleView : public CConsoleWindowView {
};

class CDbgConsoleCtrl : public CConsoleWindowCtrl {
public:
    // Echoes the command as a "\d" line and evaluates it; always used.
    bool onChildCommand(const char* text) override;

    // The script text a command compiles as: "?x" becomes "?(x)".
    static std::string scriptText(const char* command);
};

}  // namespace zq
