// The script debugger's code window: showing code parts, the execution line, breakpoints, keys.
#include "gui/debugger/dbgcodewindow.h"

#include <string>

#include "gui/windows/windowenvironment.h"
#include "gui/windows/windowpresentation.h"
#include "platform/input/virtualkeys.h"
#include "zqscript_lib/script.h"
#include "zqscript_lib/scriptdebugger.h"

namespace zq {

namespace {

// Shows the debugger's current code part as a listing and turns keys into run, step and breakpoint
// actions. Keys go from onInput() to onKey(), which acts on the debugger and, after a single step
// or a step out that has come to a stop, calls followExecution() to load the part, mark the line
// and move the cursor. The body's view draws from the same state: the shown part, the cursor line
// and the highlighted line. The debugger counts source lines from 1 and the window from 0, so the
// line is lowered by one wherever it crosses over.
constexpr uint64_t kKeyF9 = platform::VK_F1 + 8;

CScriptLine* lineRecord(const CScriptCodePart* part, int32_t line)
{
    // Callers pass lines without checking them: a null part, line -1 or the line after the last
    // one gives null.
    if (!part || line < 0 || line >= static_cast<int32_t>(part->linesBySource.size()))
        return nullptr;
    return part->linesBySource[static_cast<size_t>(line)];
}

bool isInternal(const CScriptCodePart& part)
{
    // A part counts as internal when ".script" occurs nowhere in its file name.
    return part.fileName.find(".script") == std::string::npos;
}

}  // namespace

CDbgCodeWindow::CDbgCodeWindow(const CFont* font, CScriptDebugger* debugger)
    : CTitledWindow(font), m_debugger(debugger)
{
    m_body->setGrowable();
    m_body->setView(new CTextContainerDbgCodeWindowView(*this));
    setView(new CDbgCodeWindowView);
    setCtrl(new CDbgCodeWindowCtrl);
}

void CDbgCodeWindow::markExecutionLine()
{
    // The line number belongs to the debugger's current part, so it is used only while that part
    // is shown; otherwise -1 takes the highlight away.
    const bool here = m_debugger && m_shown && m_debugger->currentCodePart() == m_shown;
    m_body->setHighlightLine(here ? m_debugger->currentSourceLine() - 1 : -1);
}

void CDbgCodeWindow::showCodePartInCodeWindow(CScriptCodePart* part)
{
    if (!part && m_debugger)
        part = m_debugger->currentCodePart();
    if (!part) {
        m_shown = nullptr;
        m_body->clear();
        setTitle("<no codepart>");
        return;
    }
    if (!WindowEnvironment().developerUnlocked() && isInternal(*part)) {
        m_body->clear();
        setTitle("<internal codepart - access denied>");
        m_shown = part;
        return;
    }
    // Showing the same part again leaves text and cursor alone, so repeated calls do not throw the
    // user back to another line.
    if (part == m_shown)
        return;
    m_shown = part;
    m_body->clear();
    m_body->addText(part->text.c_str());
    setTitle((" " + part->folder + "\\" + part->fileName).c_str());
    // The cursor follows execution only in the part the selected thread stands in; other parts are
    // loaded without moving it here.
    if (m_debugger && part == m_debugger->currentCodePart())
        m_body->setCursorLine(m_debugger->currentSourceLine() - 1);
}

void CDbgCodeWindow::followExecution()
{
    // The part must be loaded first, because markExecutionLine() compares it with the debugger's
    // current part.
    showCodePartInCodeWindow(nullptr);
    markExecutionLine();
    const int32_t line = m_debugger ? m_debugger->currentSourceLine() - 1 : -2;
    m_body->ensureLineVisible(line);
    m_body->setCursorLine(line);
}

void CTextContainerDbgCodeWindowView::drawLineBackground(int32_t line, int32_t left, int32_t top, int32_t right,
                                                         int32_t bottom)
{
    IWindowPresentation* p = WindowPresentation();
    if (line == textWindow()->getCursorLine()) {
        p->setStyle(WPS_HIGHLIGHT);
        p->fillRect(left, top, right, bottom);
    }
    const CScriptCodePart* part = m_codeWindow.shownCodePart();
    const CScriptLine* record = lineRecord(part, line);
    if (!record || record == lineRecord(part, line + 1))
        return;
    const int32_t kind = CScriptDebugger::breakpointKind(*record);
    if (kind == 0)
        return;
    // Painted after the cursor bar and over the same rectangle, so a breakpoint stays visible on
    // the cursor line.
    p->setStyle(kind == CScriptDebugger::BREAK_SELECTED ? WPS_BREAK_SELECTED : WPS_BREAK_ALL);
    p->fillRect(left, top, right, bottom);
}

void CTextContainerDbgCodeWindowView::drawLineText(int32_t line, int32_t x, int32_t y)
{
    CTextContainerWindow* body = textWindow();
    if (line != body->highlightLine()) {
        CTextContainerWindowView::drawLineText(line, x, y);
        return;
    }
    IWindowPresentation* p = WindowPresentation();
    p->setStyle(WPS_TEXT_EMPHASISED);
    p->setFont(body->getFont());
    if (const char* text = visibleText(line))
        p->drawText(text, x, y);
    const CScriptDebugger* debugger = m_codeWindow.debugger();
    const bool paused = debugger && debugger->script && debugger->script->runState == CScript::RS_PAUSED;
    // While paused the marker is drawn only in even seconds: at 2500 ms (second 2) it shows, at
    // 3500 ms (second 3) it does not. In other run states it stays on.
    if (!paused || (WindowEnvironment().timeMs() / 1000) % 2 == 0)
        p->drawMarker(body->getFont(), x, y);
}

bool CDbgCodeWindowCtrl::onInput(uint32_t windowHandle, uint32_t message, uint64_t wParam, int64_t lParam)
{
    auto* w = dynamic_cast<CDbgCodeWindow*>(m_window);
    if (!w || !w->isActive())
        return false;
    const bool used = onKey(*w, windowHandle, message, wParam, lParam);
    // The base class receives the key even when onKey() has used it; the result is true if either
    // of them did.
    return CTitledWindowCtrl::onInput(windowHandle, message, wParam, lParam) || used;
}

bool CDbgCodeWindowCtrl::onKey(CDbgCodeWindow& w, uint32_t windowHandle, uint32_t message, uint64_t key,
                               int64_t lParam)
{
    CScriptDebugger* debugger = w.debugger();
    const bool ctrl = IsCtrlHeld();
    const bool shift = IsShiftHeld();
    // Handled before the debugger check, so the code can be scrolled with no script attached.
    if (message == WND_KEYDOWN && (key == platform::VK_LEFT || key == platform::VK_RIGHT) && ctrl) {
        CWindowCtrl* body = w.body().ctrl();
        return body && body->onInput(windowHandle, message, key, lParam);
    }
    if (!debugger || !debugger->script)
        return false;
    if (message == WND_KEYDOWN && key == platform::VK_F5) {
        debugger->script->runState = CScript::RS_CONTINUE;
        return true;
    }
    if (message == WND_KEYDOWN && key == kKeyF9) {
        // Lines that share a record toggle the same breakpoint, whichever of them holds the
        // cursor.
        if (CScriptLine* line = lineRecord(w.shownCodePart(), w.body().getCursorLine()))
            CScriptDebugger::toggleBreakpoint(*line, ctrl ? CScriptDebugger::BREAK_ALL : CScriptDebugger::BREAK_SELECTED);
        return false;
    }
    if (message == WND_KEYDOWN && key == platform::VK_F11 && !ctrl) {
        if (shift) {
            debugger->stepOut();
            // If the script is set to continue after the step out, it has not stopped yet and
            // there is no new line to follow.
            if (debugger->script->runState == CScript::RS_CONTINUE)
                return true;
        } else {
            debugger->singleStep();
        }
        w.followExecution();
        return true;
    }
    // Windows reports F10 as a system key, so it does not arrive as WND_KEYDOWN like the other
    // keys here.
    if (message == WND_SYSKEYDOWN && key == platform::VK_F10 && !ctrl && !shift) {
        debugger->stepOver();
        return true;
    }
    return false;
}

}  // namespace zq
