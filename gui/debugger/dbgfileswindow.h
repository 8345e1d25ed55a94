#pragma once
// CDbgFilesWindow: the script debugger's list of code parts (the debuggee's parent scripts' parts
// first). Enter shows the part of the cursor line in the code window; Enter again on the same line
// moves to the code window.

#include <cstdint>
#include <vector>

#include "gui/textwindows/titledwindows.h"

namespace zq {

class CDbgCodeWindow;
class CScriptDebugger;
struct CScriptCodePart;

// The index-th code part of the debuggee, counting its parent scripts' parts first (the topmost
// parent's first); null past the end.
CScriptCodePart* DebuggerCodePart(const CScriptDebugger* debugger, int32_t index);

class CDbgFilesWindow : public CTitledWindow {
public:
    CDbgFilesWindow(const CFont* font, CScriptDebugger* debugger, CDbgCodeWindow* codeWindow);

    virtual void refresh();
    // Shows the code part of the list line in the code window.
    virtual void showCodePart(int32_t index);

    CDbgCodeWindow* codeWindow() const { return m_codeWindow; }

private:
    CScriptDebugger* m_debugger;
    CDbgCodeWindow* m_codeWindow;
    std::vector<CScriptCodePart*> m_parts;
};

class CDbgFilesWindowView : public CTitledWindowView {
};

class CDbgFilesWindowCtrl : public CTitledWindowCtrl {
public:
    bool onInput(uint32_t windowHandle, uint32_t message, uint64_t wParam, int64_t lParam) override;
};

}  // namespace zq
