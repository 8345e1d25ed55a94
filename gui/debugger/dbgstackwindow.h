#pragma once
// CDbgStackWindow: the variables of the selected thread's stack, names and types on the left,
// values on the right. Until the developer level unlocks them, the frames before the first user
// frame (a name beginning with four underscores) stay hidden.

#include <cstdint>
#include <vector>

#include "gui/textwindows/titledwindows.h"
#include "zqscript_lib/scriptdebugger.h"

namespace zq {

class CDbgStackWindow : public CTitledMTCWindow {
public:
    CDbgStackWindow(const CFont* font, CScriptDebugger* debugger);

    virtual void refresh();

    const std::vector<CScriptDebugVarRecord>& records() const { return m_records; }

private:
    CScriptDebugger* m_debugger;
    std::vector<CScriptDebugVarRecord> m_records;
};

class CDbgStackWindowView : public CTitledMTCWindowView {
};

class CDbgStackWindowCtrl : public CTitledMTCWindowCtrl {
};

// Sets the two columns of a debugger window to weights 70 and 30, growable.
void SetUpDebuggerColumns(CMultiTextContainerWindow& columns);

}  // namespace zq
