// The console window and the script console: key routing and command evaluation.
#include "gui/debugger/consolewindow.h"

#include "gui/windows/windowenvironment.h"
#include "platform/input/virtualkeys.h"
#include "zqscript_lib/scriptorigin.h"
#include "zqscript_lib/script.h"
#include "zqscript_lib/scriptdebugger.h"

namespace zq {

namespace {

constexpr const char* kEcho = "\\d>>";
constexpr const char* kDirectPart = "<direct>";
// The console's temporary scripts see all of their parent's variables, carry the mark of text
// the local user typed and leave the world's thread ids alone.
constexpr uint16_t kConsoleScriptFlags = 4 | kScriptTypedLocally | kScriptLocalThreadIds;

bool isArrowKey(uint64_t key)
{
    return key >= platform::VK_LEFT && key <= platform::VK_DOWN;
}

// Clears the script, links it below the context thread and compiles the text.
bool compileIn(CScript& script, CScriptThread* context, const std::string& text)
{
    script.reset();
    script.setParentThread(context);
    script.addCodePart(kDirectPart, text.c_str());
    return script.compile();
}

// Whether the command is the bare name of a script function the context reaches: such a name
// compiles as a mere reference, so it goes straight to its call form.
bool namesFunction(const CScriptThread& context, const std::string& command)
{
    if (!context.script)
        return false;
    const CScriptLabelRow* row = context.script->labels.findRow(command.c_str());
    return row && row->kind == CScriptLabelRow::KIND_FUNCTION;
}

// Writes a text as a console line.
void addLine(CDbgConsole& console, const char* text)
{
    std::string line = text ? text : "";
    if (line.empty() || line.back() != '\n')
        line += '\n';
    console.addText(line.c_str());
}

}  // namespace

CConsoleWindow::CConsoleWindow(const CFont* font) : CTitledWindow(font), m_inputLine(new CInputLineWindow(font))
{
    m_inputLine->setViewNotOwned(&m_inputLineView);
    m_inputLine->setCtrlNotOwned(&m_inputLineCtrl);
    addChild(m_inputLine, m_inputLine->outerHeight(), true, true);
    m_body->setFollow(true);
    setView(new CConsoleWindowView);
    setCtrl(new CConsoleWindowCtrl);
    layoutChildren();
}

bool CConsoleWindowCtrl::onInput(uint32_t windowHandle, uint32_t message, uint64_t wParam, int64_t lParam)
{
    auto* console = dynamic_cast<CConsoleWindow*>(m_window);
    if (console && message == WND_KEYDOWN && isArrowKey(wParam)) {
        const bool horizontal = wParam == platform::VK_LEFT || wParam == platform::VK_RIGHT;
        CWindow& target = horizontal && IsCtrlHeld() ? static_cast<CWindow&>(console->body())
                                                     : static_cast<CWindow&>(console->inputLine());
        return target.ctrl() && target.ctrl()->onInput(windowHandle, message, wParam, lParam);
    }
    return CTitledWindowCtrl::onInput(windowHandle, message, wParam, lParam);
}

CDbgConsole::CDbgConsole(const CFont* font) : CConsoleWindow(font)
{
    setTitle("dbgConsole");
    m_body->setMaxLines(kBodyLines);
    setView(new CDbgConsoleView);
    setCtrl(new CDbgConsoleCtrl);
}

CScriptThread* CDbgConsole::contextThread() const
{
    if (m_debugger)
        if (CScriptThread* selected = m_debugger->selectedThread())
            return selected;
    return m_defaultContext ? m_defaultContext->threads.at(0) : nullptr;
}

std::string CDbgConsoleCtrl::scriptText(const char* command)
{
    std::string text = command ? command : "";
    if (!text.empty() && text[0] == '?') {
        text.insert(1, "(");
        text += ")";
    }
    return text;
}

bool CDbgConsoleCtrl::onChildCommand(const char* text)
{
    auto* console = dynamic_cast<CDbgConsole*>(m_window);
    if (!console)
        return true;
    const std::string command = text ? text : "";
    console->addText((kEcho + command + "\n").c_str());
    CScriptThread* context = console->contextThread();
    if (!context)
        return true;
    CScript script(kConsoleScriptFlags);
    std::string code = scriptText(command.c_str());
    if (namesFunction(*context, code) || !compileIn(script, context, code)) {
        code += "()";
        script.CLastError::clear();
        if (!compileIn(script, context, code)) {
            addLine(*console, script.getError());
            return true;
        }
    }
    if (script.run(nullptr) == SCRIPT_LINE_ERROR)
        addLine(*console, script.getError());
    return true;
}

}  // namespace zq
