#pragma once
// CDbgCodeWindow: the script debugger's code window. It shows the source of one code part with
// the selected thread's execution line (emphasised, with a marker that blinks while paused) and
// the breakpoint marks, and its keys run, step and set breakpoints.

#include <cstdint>

#include "gui/textwindows/titledwindows.h"

namespace zq {

class CScriptDebugger;
struct CScriptCodePart;

class CDbgCodeWindow : public CTitledWindow {
public:
    CDbgCodeWindow(const CFont* font, CScriptDebugger* debugger);

    // Highlights the selected thread's line when it stands in the shown code part.
    virtual void markExecutionLine();

    // Shows the code part (null: the one the selected thread stands in). Internal code parts stay
    // hidden until the developer level unlocks them.
    void showCodePartInCodeWindow(CScriptCodePart* part);
    // Shows and marks where the selected thread stands and moves the cursor there.
    void followExecution();

    CScriptDebugger* debugger() const { return m_debugger; }
    CScriptCodePart* shownCodePart() const { return m_shown; }

private:
    CScriptDebugger* m_debugger;
    CScriptCodePart* m_shown = nullptr;
};

// The code window's body: breakpoint backgrounds and the execution line.
class CTextContainerDbgCodeWindowView : public CTextContainerWindowView {
public:
    explicit CTextContainerDbgCodeWindowView(CDbgCodeWindow& codeWindow) : m_codeWindow(codeWindow) {}
    void drawLineBackground(int32_t line, int32_t left, int32_t top, int32_t right, int32_t bottom) override;
    void drawLineText(int32_t line, int32_t x, int32_t y) override;

private:
    CDbgCodeWindow& m_codeWindow;
};

class CDbgCodeWindowView : public CTitledWindowView {
};

class CDbgCodeWindowCtrl : public CTitledWindowCtrl {
public:
    // F5 runs, F9 toggles a breakpoint (Ctrl: the kind for every thread), F11 steps (Shift: out),
    // F10 as a system key steps over; Ctrl with left or right scrolls the code.
    bool onInput(uint32_t windowHandle, uint32_t message, uint64_t wParam, int64_t lParam) override;

private:
    bool onKey(CDbgCodeWindow& w, uint32_t windowHandle, uint32_t message, uint64_t key, int64_t lParam);
};

}  // namespace zq
