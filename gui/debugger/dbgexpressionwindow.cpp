// The script debugger's watch list: expressions and their values.
#include "gui/debugger/dbgexpressionwindow.h"

#include <cstdio>
#include <memory>

#include "gui/debugger/dbgstackwindow.h"
#include "gui/windows/windowenvironment.h"
#include "platform/input/virtualkeys.h"
#include "zqgen_lib/diagnostics/exception.h"
#include "zqscript_lib/script.h"
#include "zqscript_lib/scriptdebugger.h"
#include "zqscript_lib/program/scriptparamexpression.h"

namespace zq {

namespace {

// Keeps a list of expressions beside their current values. Text entered in the input line reaches
// onChildCommand(), which appends it to the left column and calls refresh(); that runs evaluate()
// on each line and rebuilds the right column. The two columns are matched by line number alone, so
// a change on the left has to be followed by refresh(). Key presses are split between the input
// line, the columns and the base class. The range test below works because the codes for left, up,
// right and down are consecutive.
bool isArrowKey(uint64_t key)
{
    return key >= platform::VK_LEFT && key <= platform::VK_DOWN;
}

bool hasText(const char* text)
{
    // Null, empty and text of only blanks and tabs count as no text.
    for (const char* c = text; c && *c; ++c)
        if (*c != ' ' && *c != '\t')
            return true;
    return false;
}

std::string valueText(CScriptParamExpression& expression)
{
    char text[64];
    if (!expression.isCompiled())
        return "<not valid>";
    // Floats get three decimals, so 1.5 becomes "1.500"; other values are printed as integers. The
    // buffer holds even the largest float, which needs 39 digits before the point.
    if (expression.isFloat())
        std::snprintf(text, sizeof text, "%0.3f", static_cast<double>(expression.getFloatValue()));
    else
        std::snprintf(text, sizeof text, "%d", expression.getValue());
    return text;
}

}  // namespace

CDbgExpressionWindow::CDbgExpressionWindow(const CFont* font, CScriptDebugger* debugger)
    : CTitledMTCWindow(font), m_inputLine(new CInputLineWindow(font)), m_debugger(debugger)
{
    setTitle("expressions");
    SetUpDebuggerColumns(*m_columns);
    expressions().setCaretVisible(true);
    m_inputLine->setView(new CInputLineWindowView);
    m_inputLine->setCtrl(new CInputLineWindowCtrl);
    addChild(m_inputLine, m_inputLine->outerHeight(), true, true);
    setView(new CDbgExpressionWindowView);
    setCtrl(new CDbgExpressionWindowCtrl);
    layoutChildren();
}

std::string CDbgExpressionWindow::evaluate(const char* expression) const
{
    // A temporary script serves as the context for compiling; linking it to the selected thread
    // lets the expression use that thread's variables. Without a thread the scope stays null.
    CScript script(0);
    CScriptThread* thread = m_debugger ? m_debugger->selectedThread() : nullptr;
    CScriptVars* scope = nullptr;
    if (thread) {
        script.setParentThread(thread);
        script.runningThread = thread;
        scope = &thread->vars;
    }
    // Variables are read from the stack of the current thread.
    CScriptThread::pushCurrent(thread);
    std::string value;
    _exception::tryOpen();
    try {
        // The parsed expression is destroyed at the end of the try block, while the script it was
        // compiled against still exists and the thread is still current.
        std::unique_ptr<CScriptParamExpression> parsed(CScriptParamExpression::compile(expression, &script, scope));
        value = parsed ? valueText(*parsed) : "<not valid>";
    } catch (const _exception&) {
        value = "<exception>";
    }
    _exception::tryClose();
    CScriptThread::popCurrent();
    // The thread belongs to the debuggee, so the temporary script lets go of it before being
    // destroyed.
    script.runningThread = nullptr;
    return value;
}

void CDbgExpressionWindow::refresh()
{
    CTextContainerWindow& left = expressions();
    CTextContainerWindow& right = values();
    right.clear();
    for (int32_t line = 0; line <= left.lastLine(); ++line) {
        const char* text = left.lineText(line);
        // An empty expression still adds an empty value line, which keeps the rows of both columns
        // level.
        const std::string value = text && *text ? evaluate(text) : "";
        right.addText((value + "\n").c_str());
    }
}

bool CDbgExpressionWindowCtrl::onInput(uint32_t windowHandle, uint32_t message, uint64_t wParam, int64_t lParam)
{
    auto* w = dynamic_cast<CDbgExpressionWindow*>(m_window);
    if (!w || message != WND_KEYDOWN)
        return CTitledMTCWindowCtrl::onInput(windowHandle, message, wParam, lParam);
    const bool ctrl = IsCtrlHeld();
    if (isArrowKey(wParam)) {
        // The casts give both branches the common type CWindow&, which the conditional operator
        // needs.
        CWindow& target = ctrl ? static_cast<CWindow&>(w->columns()) : static_cast<CWindow&>(w->inputLine());
        return target.ctrl() && target.ctrl()->onInput(windowHandle, message, wParam, lParam);
    }
    if (wParam == platform::VK_DELETE && ctrl) {
        if (!w->isActive())
            return false;
        // Only the expression is removed here; refresh() then rebuilds the values so that the
        // following rows move up as well.
        w->expressions().removeLine(w->expressions().getCursorLine());
        w->refresh();
        return true;
    }
    // Delete without Ctrl edits the input line, even when this window is not the active one.
    if (wParam == platform::VK_DELETE) {
        CWindowCtrl* input = w->inputLine().ctrl();
        return input && input->onInput(windowHandle, message, wParam, lParam);
    }
    return CTitledMTCWindowCtrl::onInput(windowHandle, message, wParam, lParam);
}

bool CDbgExpressionWindowCtrl::onChildCommand(const char* text)
{
    auto* w = dynamic_cast<CDbgExpressionWindow*>(m_window);
    if (!w || !hasText(text))
        return false;
    // The line break ends the entry, so the next expression starts on its own line.
    w->expressions().addText((std::string(text) + "\n").c_str());
    w->refresh();
    return true;
}

}  // namespace zq
