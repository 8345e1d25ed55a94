// The script debugger's stack window.
#include "gui/debugger/dbgstackwindow.h"

#include <string>

#include "gui/windows/windowenvironment.h"

namespace zq {

namespace {

// Lists the variables the debugger reports in two columns, name with type and value. refresh()
// rebuilds both columns and m_records in one pass, so the same index finds a variable in all
// three. SetUpDebuggerColumns() is also used by the expression window, which gives both windows
// the same proportions.
constexpr uint16_t kVarFlagLocal = 0x40;

bool isUserFrame(const CScriptDebugVarRecord& record)
{
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    return record.name.rfind("____", 0) == 0;
}

}  // namespace

void SetUpDebuggerColumns(CMultiTextContainerWindow& columns)
{
    columns.setChildSize(0, 70, false);
    columns.setChildSize(1, 30, false);
    columns.layoutChildren();
    columns.column(0).setGrowable();
    columns.column(1).setGrowable();
}

CDbgStackWindow::CDbgStackWindow(const CFont* font, CScriptDebugger* debugger)
    : CTitledMTCWindow(font), m_debugger(debugger)
{
    setTitle("stack");
    SetUpDebuggerColumns(*m_columns);
    setView(new CDbgStackWindowView);
    setCtrl(new CDbgStackWindowCtrl);
}

void CDbgStackWindow::refresh()
{
    CTextContainerWindow& names = m_columns->column(0);
    CTextContainerWindow& values = m_columns->column(1);
    names.clear();
    values.clear();
    m_records.clear();
    // The columns are already cleared, so without a debugger the window is empty rather than
    // stale.
    if (!m_debugger)
        return;
    bool shown = WindowEnvironment().developerUnlocked();
    CScriptDebugVarRecord record;
    for (int32_t i = 0; m_debugger->getVarRecord(i, record); ++i) {
        // Once set, this stays set for the rest of the loop. For the records a, ____f, b the first
        // is skipped, while ____f itself and b are listed.
        shown = shown || isUserFrame(record);
        if (!shown)
            continue;
        std::string left;
        if (record.varFlags & kVarFlagLocal)
            left += "(L)";
        if (record.isReference)
            left += "&";
        // A local reference x of type int appears as "(L)&x(int)".
        names.addText((left + record.name + "(" + record.typeName + ")\n").c_str());
        values.addText((record.value + "\n").c_str());
        m_records.push_back(record);
    }
}

}  // namespace zq
