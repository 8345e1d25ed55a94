// The game-control script functions: game::startMap posts the map start, game::stopMap the stop of
// the running game, game::restartMap the restart of the running map, game::exit the program's exit.
#include "scriptif/gamefunctions/gamecontrolfunctions.h"

#include "commands/gameshell.h"
#include "scriptif/support/scriptfunctiontable.h"
#include "zqgen_lib/diagnostics/dbglog.h"
#include "zqgen_lib/io/datastream.h"
#include "zqgen_lib/messaging/messagebus.h"
#include "zqscript_lib/script.h"
#include "zqscript_lib/scriptcommandargs.h"
#include "zqscript_lib/scriptline.h"
#include "zqscript_lib/scriptparam.h"
#include "zqscript_lib/scriptthread.h"

#include <cstdint>

namespace zq {

namespace {

// (mapFileName, mapName[, bStartAsSubmission = false]): command 1 with the two texts and the flag.
bool cmdStartMap(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("(mapFileName,mapName[,bStartAsSubmission = false])",
                                            {"string,string", "string,string,*"}, script, call, op);
    if (state <= 0)
        return state == 0;
    _datastream payload(256);
    payload.writeLong(kStartMapCommand);
    payload.writeText(scriptParamText(call->getParam(0)));
    payload.writeText(scriptParamText(call->getParam(1)));
    payload << uint8_t(call->getParamCount() >= 3 && call->getParam(2)->getValue() != 0 ? 1 : 0);
    _message::getInstance().post(kGameControlChannel, payload);
    call->setResult(1);
    return true;
}

// The calling thread stops running after this line, as with game::exit.
void stopCaller()
{
    if (CScriptThread* caller = CScriptThread::current())
        caller->flags &= ~CScriptThread::TF_RUNNING;
}

// (): command 3, which leaves the game for the menu (a dedicated server opens its next session);
// the game's sounds fade out at once.
bool cmdStopMap(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("()", {""}, script, call, op);
    if (state <= 0)
        return state == 0;
    dbgLog("game::stopMap() called...\n");
    stopCaller();
    _message::getInstance().postValues(kGameControlChannel, kStopSessionCommand, 0);
    gameShell().fadeOutGameSounds();
    call->setResult(1);
    return true;
}

// (): command 36; the restart keeps the scripts, so the caller runs on.
bool cmdRestartMap(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("()", {""}, script, call, op);
    if (state <= 0)
        return state == 0;
    _message::getInstance().postValues(kGameControlChannel, kRestartMapCommand, 0);
    call->setResult(1);
    return true;
}

// (): command 20. The calling thread stops running after this line: nothing of it runs while the
// shell fades the screen and the music out and then runs the exit sequence.
bool cmdExit(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("()", {""}, script, call, op);
    if (state <= 0)
        return state == 0;
    stopCaller();
    _message::getInstance().postValues(kGameControlChannel, kExitGameCommand, 0);
    call->setResult(1);
    return true;
}

}  // namespace

ScriptCommandCallback GameControlFunction(const char* name)
{
    static const ScriptFunctionEntry functions[] = {{"game::startMap", cmdStartMap},
                                                    {"game::stopMap", cmdStopMap},
                                                    {"game::restartMap", cmdRestartMap},
                                                    {"game::exit", cmdExit}};
    return findScriptFunction(functions, name);
}

}  // namespace zq
