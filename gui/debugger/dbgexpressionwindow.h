#pragma once
// CDbgExpressionWindow: the script debugger's watch list. Expressions typed into its command line
// are listed on the left; each refresh evaluates them in the selected thread's scope and lists the
// values on the right ("<not valid>" for what does not parse, "<exception>" for errors raised).

#include <cstdint>
#include <string>

#include "gui/textwindows/singlelinewindows.h"
#include "gui/textwindows/titledwindows.h"

namespace zq {

class CScriptDebugger;

class CDbgExpressionWindow : public CTitledMTCWindow {
public:
    CDbgExpressionWindow(const CFont* font, CScriptDebugger* debugger);

    virtual void refresh();

    // The value text of one expression in the selected thread's scope.
    std::string evaluate(const char* expression) const;

    CInputLineWindow& inputLine() { return *m_inputLine; }
    CTextContainerWindow& expressions() { return m_columns->column(0); }
    CTextContainerWindow& values() { return m_columns->column(1); }

private:
    CInputLineWindow* m_inputLine;
    CScriptDebugger* m_debugger;
};

class CDbgExpressionWindowView : public CTitledMTCWindowView {
};

class CDbgExpressionWindowCtrl : public CTitledMTCWindowCtrl {
public:
    // Arrows go to the command line (Ctrl: to both columns); Ctrl with Delete removes the cursor
    // line's expression.
    bool onInput(uint32_t windowHandle, uint32_t message, uint64_t wParam, int64_t lParam) override;
    // An entered expression with text is added to the list.
    bool onChildCommand(const char* text) override;
};

}  // namespace zq
