// The menu script's panel functions: show, hide and swap panels of the GUI manager.
#include "gui/manager/guipanelfunctions.h"

#include <cstdint>
#include <cstring>

#include "gui/manager/guimanager.h"
#include "zqscript_lib/scriptcommandargs.h"
#include "zqscript_lib/scriptline.h"
#include "zqscript_lib/scriptparam.h"
#include "zqscript_lib/script.h"

namespace zq {

namespace {

// (panelPath): 1 when the panel was found and shown; without a GUI manager 0 and the call fails.
bool cmdShowPanel(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("(sString)", {"string"}, script, call, op);
    if (state <= 0)
        return state == 0;
    if (!g_guiManager) {
        call->setResult(0);
        return false;
    }
    call->setResult(g_guiManager->showPanel(scriptParamText(call->getParam(0))) ? 1 : 0);
    return true;
}

// (panelPath): hides the panel; fails without a GUI manager.
bool cmdHidePanel(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("(sString)", {"string"}, script, call, op);
    if (state <= 0)
        return state == 0;
    if (!g_guiManager)
        return false;
    g_guiManager->hidePanel(scriptParamText(call->getParam(0)));
    call->setResult(1);
    return true;
}

// (hidePath, showPath): hides the first panel and shows the second; answers 1; fails without a
// GUI manager.
bool cmdSwapPanels(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("(sString,sString)", {"string,string"}, script, call, op);
    if (state <= 0)
        return state == 0;
    if (!g_guiManager)
        return false;
    g_guiManager->hidePanel(scriptParamText(call->getParam(0)));
    g_guiManager->showPanel(scriptParamText(call->getParam(1)));
    call->setResult(1);
    return true;
}

}  // namespace

ScriptCommandCallback GuiPanelFunction(const char* name)
{
    struct Function {
        const char* name;
        ScriptCommandCallback callback;
    };
    static const Function functions[] = {
        {"guielem::showPanel", cmdShowPanel}, {"guielem::hidePanel", cmdHidePanel}, {"guielem::swapPanels", cmdSwapPanels}};
    for (const Function& function : functions) {
        if (name && std::strcmp(function.name, name) == 0)
            return function.callback;
    }
    return nullptr;
}

}  // namespace zq
