// The key-binding and mouse script functions over the application's game shell and the local
// player's selection.
#include "scriptif/mediafunctions/inputfunctions.h"

#include "commands/gameshell.h"
#include "commands/input/selectioncalls.h"
#include "objects/queries/objectpicking.h"
#include "scriptif/support/objecthandles.h"
#include "scriptif/support/scriptfunctiontable.h"
#include "zqscript_lib/script.h"
#include "zqscript_lib/scriptcommandargs.h"
#include "zqscript_lib/scriptline.h"
#include "zqscript_lib/scriptparam.h"

#include <cstdint>

namespace zq {

namespace {

// pickObjectAt's mode that keeps only what the local party sees.
constexpr int32_t kPickVisibleOnly = 1;
constexpr int32_t kMouseButtonCount = 3;

// (lKPAttribs, cKey, pszScript [, bExecuteAsOwnThread]): the key is the text's first character.
bool cmdKeysBind(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    // The two patterns stand for the two accepted shapes, with three and with four arguments; the
    // body reads parameters 0 to 2 on the strength of them.
    const int state = scriptCommandPrologue("(lKPAttribs, cKey, pszScript [, bExecuteAsOwnThread = false ])",
                                            {"*,string,string", "*,string,string,*"}, script, call, op);
    // A negative state fails the call, and zero ends it successfully without running the body;
    // only a positive state goes on.
    if (state <= 0)
        return state == 0;
    // The fourth argument is optional, so the count is tested before it is read; with three
    // arguments the flag is false.
    const bool ownThread = call->getParamCount() > 3 && call->getParam(3)->getValue() != 0;
    // Only one character of the key text is passed on: a text such as "F1" binds 'F'.
    gameShell().bindScriptKey(call->getParam(0)->getValue(), scriptParamText(call->getParam(1))[0],
                              scriptParamText(call->getParam(2)), ownThread);
    call->setResult(1);
    return true;
}

bool cmdKeysClear(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("()", {""}, script, call, op);
    if (state <= 0)
        return state == 0;
    // There is no argument to pick a single key, so the request covers the script keys as a whole.
    gameShell().clearScriptKeys();
    call->setResult(1);
    return true;
}

// Answers the position on the screen, without the view origin that cmdMouseGetHoverObject adds.
bool cmdMouseGetX(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("()", {""}, script, call, op);
    if (state <= 0)
        return state == 0;
    // The result is narrowed to 16 bits, so it stays exact only for positions from -32768 to
    // 32767.
    call->setResult(int16_t(gameShell().mouseScreenX()));
    return true;
}

bool cmdMouseGetY(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("()", {""}, script, call, op);
    if (state <= 0)
        return state == 0;
    call->setResult(int16_t(gameShell().mouseScreenY()));
    return true;
}

// The first object of the local player's selection.
bool cmdMouseGetSelectedObject(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("()", {""}, script, call, op);
    if (state <= 0)
        return state == 0;
    // Scripts receive a handle in place of the object; an empty selection has no branch of its own
    // here.
    call->setResult(objectToHandle(getFirstSelectedObject()));
    return true;
}

// The object the local party sees under the mouse, at the view origin plus the mouse position.
bool cmdMouseGetHoverObject(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("()", {""}, script, call, op);
    if (state <= 0)
        return state == 0;
    const IGameShell& shell = gameShell();
    // The view is fetched once, so that left and top come from the same state.
    const GameView view = shell.view();
    // The mouse position is relative to the view, so its origin is added before picking: a left
    // edge of 1000 and a mouse x of 200 look at 1200.
    call->setResult(objectToHandle(
        pickObjectAt(view.left + shell.mouseScreenX(), view.top + shell.mouseScreenY(), kPickVisibleOnly)));
    return true;
}

bool cmdMouseGetButtonStatus(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("(sButton(0=left,1=right,2=middle))", {"*"}, script, call, op);
    if (state <= 0)
        return state == 0;
    const int32_t button = call->getParam(0)->getValue();
    // The range test comes first, so the shell is asked only about buttons 0 to 2; -1 or 3 answers
    // 0 without a call.
    const bool down = button >= 0 && button < kMouseButtonCount && gameShell().isMouseButtonDown(button);
    call->setResult(down ? 1 : 0);
    return true;
}

// The callbacks are local to this file, so a new one can be reached from outside only after it
// gets an entry here.
constexpr ScriptFunctionEntry kCommands[] = {{"keys::bind", cmdKeysBind},
                                             {"keys::clear", cmdKeysClear},
                                             {"mouse::getX", cmdMouseGetX},
                                             {"mouse::getY", cmdMouseGetY},
                                             {"mouse::getSelectedObject", cmdMouseGetSelectedObject},
                                             {"mouse::getHoverObject", cmdMouseGetHoverObject},
                                             {"mouse::getButtonStatus", cmdMouseGetButtonStatus}};

}  // namespace

ScriptCommandCallback InputFunction(const char* name)
{
    return findScriptFunction(kCommands, name);
}

}  // namespace zq
