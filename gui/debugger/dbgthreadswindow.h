#pragma once
// CDbgThreadsWindow: the script debugger's thread list. Its title shows whether the debuggee runs
// (animated dots) or is paused; each line names a thread with its speed, suspension and the lock
// it waits for. Enter selects a thread (again: moves to the code window), "S" suspends or resumes.

#include <cstdint>
#include <vector>

#include "gui/textwindows/titledwindows.h"
#include "zqscript_lib/scriptdebugger.h"

namespace zq {

class CDbgCodeWindow;

class CDbgThreadsWindow : public CTitledWindow {
public:
    CDbgThreadsWindow(const CFont* font, CScriptDebugger* debugger, CDbgCodeWindow* codeWindow);

    // Reads the thread records anew and rewrites the list and the title.
    virtual void refresh();
    // The record of the highlighted line, null when out of range.
    virtual const CScriptDebugThreadRecord* selectedThread() const;

    // Highlights the line (clamped to the records) and makes its thread the debugger's selected one.
    void selectThread(int32_t index);
    // Flips the running bit of the line's thread.
    void toggleThreadRunning(int32_t index);

    const std::vector<CScriptDebugThreadRecord>& records() const { return m_records; }
    CDbgCodeWindow* codeWindow() const { return m_codeWindow; }

private:
    // The index clamped to the records; -1 without records.
    int32_t clampIndex(int32_t index) const;

    CScriptDebugger* m_debugger;
    CDbgCodeWindow* m_codeWindow;
    std::vector<CScriptDebugThreadRecord> m_records;
};

// The thread list's body: running threads in bold white, the others grey.
class CTextContainerThreadsWindowView : public CTextContainerWindowView {
public:
    explicit CTextContainerThreadsWindowView(CDbgThreadsWindow& threads) : m_threads(threads) {}
    void drawLineText(int32_t line, int32_t x, int32_t y) override;

private:
    CDbgThreadsWindow& m_threads;
};

class CDbgThreadsWindowView : public CTitledWindowView {
};

class CDbgThreadsWindowCtrl : public CTitledWindowCtrl {
public:
    bool onInput(uint32_t windowHandle, uint32_t message, uint64_t wParam, int64_t lParam) override;
};

}  // namespace zq
