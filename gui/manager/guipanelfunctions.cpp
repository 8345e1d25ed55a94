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

// (panelPath): true when the panel was found and shown.
bool cmdShowPanel(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("(panelPath)", {"string"}, script, call, op);
    if (state <= 0)
        return state == 0;
    const bool shown = g_guiManager && g_guiManager->showPanel(scriptParamText(call->getParam(0)));
    call->setResult(shown ? 1 : 0);
    return true;
}

// (panelPath): hides the panel.
bool cmdHidePanel(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("(panelPath)", {"string"}, script, call, op);
    if (state <= 0)
        return state == 0;
    if (g_guiManager)
        g_guiManager->hidePanel(scriptParamText(call->getParam(0)));
    call->setResult(1);
    return true;
}

// (hidePath, showPath): hides the first panel and shows the second.
bool cmdSwapPanels(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("(hidePath,showPath)", {"string,string"}, script, call, op);
    if (state <= 0)
        return state == 0;
    bool shown = false;
    if (g_guiManager) {
        g_guiManager->hidePanel(scriptParamText(call->getParam(0)));
        shown = g_guiManager->showPanel(scriptParamText(call->getParam(1)));
    }
    call->setResult(shown ? 1 : 0);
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
