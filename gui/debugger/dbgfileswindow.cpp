// The script debugger's list of code parts.
#include "gui/debugger/dbgfileswindow.h"

#include <string>

#include "gui/debugger/dbgcodewindow.h"
#include "platform/input/virtualkeys.h"
#include "zqscript_lib/script.h"
#include "zqscript_lib/scriptdebugger.h"

namespace zq {

// Numbers the code parts of the debuggee and its parent scripts in one sequence and lists them for
// selection. DebuggerCodePart() walks that sequence, refresh() copies it into m_parts and writes
// one text line for each part, and showCodePart() uses the line number as index into m_parts. The
// pointers are borrowed from the scripts that own the parts, so the list has to be refreshed when
// those scripts change.
CScriptCodePart* DebuggerCodePart(const CScriptDebugger* debugger, int32_t index)
{
    if (!debugger || index < 0)
        return nullptr;
    std::vector<const CScript*> chain;
    // Inserting at the front turns the child-to-parent walk into topmost parent first.
    for (const CScript* s = debugger->script; s; s = s->getParentScript())
        chain.insert(chain.begin(), s);
    for (const CScript* s : chain) {
        const auto count = static_cast<int32_t>(s->codeParts.size());
        if (index < count)
            return s->codeParts[static_cast<size_t>(index)].get();
        // Makes the index relative to the next script. With 3 parts in the parent and 2 in the
        // child, index 4 becomes 1, the child's second part; index 5 becomes 2 and ends in null.
        index -= count;
    }
    return nullptr;
}

CDbgFilesWindow::CDbgFilesWindow(const CFont* font, CScriptDebugger* debugger, CDbgCodeWindow* codeWindow)
    : CTitledWindow(font), m_debugger(debugger), m_codeWindow(codeWindow)
{
    setTitle("scriptfiles");
    m_body->setGrowable();
    m_body->setCaretVisible(true);
    setView(new CDbgFilesWindowView);
    setCtrl(new CDbgFilesWindowCtrl);
}

void CDbgFilesWindow::refresh()
{
    m_body->clear();
    m_parts.clear();
    for (int32_t i = 0; CScriptCodePart* part = DebuggerCodePart(m_debugger, i); ++i) {
        m_parts.push_back(part);
        m_body->addText((part->fileName + " - " + part->folder + "\\" + part->fileName + "\n").c_str());
    }
}

void CDbgFilesWindow::showCodePart(int32_t index)
{
    // A cursor line without a part is ignored.
    if (m_codeWindow && index >= 0 && index < static_cast<int32_t>(m_parts.size()))
        m_codeWindow->showCodePartInCodeWindow(m_parts[static_cast<size_t>(index)]);
}

bool CDbgFilesWindowCtrl::onInput(uint32_t windowHandle, uint32_t message, uint64_t wParam, int64_t lParam)
{
    auto* w = dynamic_cast<CDbgFilesWindow*>(m_window);
    bool used = false;
    if (w && w->isActive() && message == WND_KEYDOWN && wParam == platform::VK_RETURN) {
        used = true;
        const int32_t cursor = w->body().getCursorLine();
        w->showCodePart(cursor);
        // The first Enter highlights the line; a second one finds cursor and highlight equal and
        // passes the active flag to the code window.
        if (cursor == w->body().highlightLine() && w->codeWindow()) {
            w->clearFlags(WF_ACTIVE);
            w->codeWindow()->setFlags(WF_ACTIVE);
        } else {
            w->body().setHighlightLine(cursor);
        }
    }
    return CTitledWindowCtrl::onInput(windowHandle, message, wParam, lParam) || used;
}

}  // namespace zq
