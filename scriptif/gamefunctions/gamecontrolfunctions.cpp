// The game-control script functions: map start, stop, restart and the program's exit, pause and
// speed (all posted on bus channel 0), the end of a level's initialisation, the script reload,
// printing and the message bus, party control and resources, the forced interface, the debug
// filter, the route server, the view position, the current map and the version.
#include "scriptif/gamefunctions/gamecontrolfunctions.h"

#include "behaviour/economy/price.h"
#include "behaviour/economy/resnetworks.h"
#include "behaviour/party/party.h"
#include "commands/gameshell.h"
#include "commands/netmsg.h"
#include "commands/protocol/netmsgcodec.h"
#include "commands/protocol/netmsgrecords.h"
#include "commands/session/sessions.h"
#include "behaviour/state/objectpredicates.h"
#include "movement/routeserver.h"
#include "objects/world/objectptrs.h"
#include "objects/world/objectworld.h"
#include "scriptif/engines/frozenthreads.h"
#include "sound/soundnet.h"
#include "scriptif/support/objecthandles.h"
#include "scriptif/support/pickobjects.h"
#include "zqscript_lib/values/scriptvarstring.h"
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
#include <cstdio>
#include <string>
#include <vector>

namespace zq {

namespace {

constexpr int32_t kLastParty = 8;

// The calling thread stops running after this line, as with game::exit.
void stopCaller()
{
    if (CScriptThread* caller = CScriptThread::current())
        caller->flags &= ~CScriptThread::TF_RUNNING;
}

// (mapFileName, mapName[, bStartAsSubmission = false]): command 1 with the two texts and the byte 0
// (the third argument is accepted and not used); the caller runs no further, as with game::stopMap.
bool cmdStartMap(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("(mapFileName,mapName[,bStartAsSubmission = false])",
                                            {"string,string", "string,string,value"}, script, call, op);
    if (state <= 0)
        return state == 0;
    stopCaller();
    _datastream payload(256);
    payload.writeLong(kStartMapCommand);
    payload.writeText(scriptParamText(call->getParam(0)));
    payload.writeText(scriptParamText(call->getParam(1)));
    payload << uint8_t(0);
    _message::getInstance().post(kGameControlChannel, payload);
    call->setResult(1);
    return true;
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

bool validParty(int32_t party)
{
    return party >= 0 && party <= kLastParty;
}

// (ms): accepted; the sound stream control fades nothing here.
bool cmdFadeOutAll(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("(ms)", {"*"}, script, call, op);
    if (state <= 0)
        return state == 0;
    call->setResult(1);
    return true;
}

// (): ends the level's initialisation: the clients are told (host), the level's globals reset and
// its starting resources poured.
bool cmdInitEnd(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("()", {""}, script, call, op);
    if (state <= 0)
        return state == 0;
    if (css_isHost())
        netmsgWrite(netmsgLayer(), NetStream::Scheduled, NetMsg<NETMSG_INITEND>{});
    gameShell().setLevelInitialising(false);
    gameShell().endLevelInitialisation();
    call->setResult(1);
    return true;
}

bool cmdLoadScript(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("()   // just reloads the current script", {""}, script, call, op);
    if (state <= 0)
        return state == 0;
    gameShell().requestLevelScriptReload();
    call->setResult(1);
    return true;
}

// (...): every argument and a blank (texts as they are, floats with three decimals), then a line
// end; the number of arguments.
bool cmdConPrint(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("(...)", {}, script, call, op);
    if (state <= 0)
        return state == 0;
    std::string line;
    char number[64];
    const int32_t count = call->getParamCount();
    for (int32_t i = 0; i < count; ++i) {
        CScriptParam* param = call->getParam(i);
        if (scriptParamIsText(param)) {
            line += scriptParamText(param);
            line += ' ';
            continue;
        }
        if (param->isFloat())
            std::snprintf(number, sizeof number, "%0.3f ", double(param->getFloatValue()));
        else
            std::snprintf(number, sizeof number, "%d ", int(param->getValue()));
        line += number;
    }
    dbgLog("%s\n", line.c_str());
    call->setResult(count);
    return true;
}

// Channels a script may use: 0 to 1023 but 100, where the network layer posts received datagrams
// (a script's value must not pass for one).
bool scriptMayUseChannel(int32_t channel)
{
    return channel >= 0 && channel <= kLastScriptChannel && channel != kNetworkPacketChannel;
}

// (sMsgChannel, sMsg): the value sent at once; the first listener's answer (0 when refused).
bool cmdMsgSend(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("(sMsgChannel, sMsg)", {"*,*"}, script, call, op);
    if (state <= 0)
        return state == 0;
    const int32_t channel = call->getParam(0)->getValue();
    if (!scriptMayUseChannel(channel)) {
        call->setResult(0);
        return true;
    }
    call->setResult(_message::getInstance().sendValue(int16_t(channel), call->getParam(1)->getValue()));
    return true;
}

// (sMsgChannel, sMsg): the value posted for later delivery; the result is left as it was (0 when
// refused).
bool cmdMsgPost(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("(sMsgChannel, sMsg)", {"*,*"}, script, call, op);
    if (state <= 0)
        return state == 0;
    const int32_t channel = call->getParam(0)->getValue();
    if (!scriptMayUseChannel(channel)) {
        call->setResult(0);
        return true;
    }
    _message::getInstance().postValues(int16_t(channel), call->getParam(1)->getValue(), 0);
    return true;
}

// (sParty): the party counts as controlled by a player; 0 and nothing changed for a party not 0 to 8.
bool cmdControlParty(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("(sParty)\t\t\t\t// no fow-restriction", {"*"}, script, call, op);
    if (state <= 0)
        return state == 0;
    const int32_t party = call->getParam(0)->getValue();
    if (!validParty(party)) {
        call->setResult(0);
        return true;
    }
    g_parties[party].bControlled = 1;
    call->setResult(1);
    return true;
}

// (bEnable[,bSendNetMsg = true]): the forced interface; a host tells its clients unless asked not to.
bool cmdForceGui(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("(bEnable[,bSendNetMsg = true])", {"*", "*,*"}, script, call, op);
    if (state <= 0)
        return state == 0;
    const int32_t enable = call->getParam(0)->getValue();
    const bool send = call->getParamCount() < 2 || call->getParam(1)->getValue() != 0;
    if (send && css_isHost())
        netmsgWrite(netmsgLayer(), NetStream::Scheduled, NetMsg<NETMSG_FORCEINTERFACE>{uint8_t(enable)});
    gameShell().setForcedInterface(enable != 0);
    call->setResult(0);
    return true;
}

bool cmdForceGuiMouse(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue(
        "(bEnable)\t\t\t// enabled = draw standard cursor only => only react to gui stuff ", {"*"}, script, call, op);
    if (state <= 0)
        return state == 0;
    const int32_t enable = call->getParam(0)->getValue();
    if (css_isHost())
        netmsgWrite(netmsgLayer(), NetStream::Scheduled, NetMsg<NETMSG_FORCEMOUSE>{uint8_t(enable)});
    gameShell().setForcedMouse(enable != 0);
    call->setResult(0);
    return true;
}

bool cmdSetFilter(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("(strFilter) // set console output filter", {"*"}, script, call, op);
    if (state <= 0)
        return state == 0;
    dbgLogSetFilter(scriptParamText(call->getParam(0)));
    return true;
}

// ([obj]): the object's route requests (bit 31 of the handle ignored), or the whole queue.
bool cmdRouteServerClear(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("([obj])", {"", "*"}, script, call, op);
    if (state <= 0)
        return state == 0;
    if (call->getParamCount() == 0) {
        routeServer().clear();
    } else if (_OBJECT* object = objectFromHandle(uint32_t(call->getParam(0)->getValue()) & 0x7FFFFFFFu)) {
        routeServer().cancelRouteRequests(*object);
    }
    call->setResult(1);
    return true;
}

bool cmdNotifyLanguageChange(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("()", {""}, script, call, op);
    if (state <= 0)
        return state == 0;
    _message::getInstance().postValues(kGameControlChannel, kLanguageChangedCommand, 0);
    call->setResult(1);
    return true;
}

// (bPause): command 32; the game pauses or resumes when the bus delivers it, later in the frame.
bool cmdPause(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("(bPause)", {"*"}, script, call, op);
    if (state <= 0)
        return state == 0;
    _datastream payload(128);
    payload.writeLong(kPauseCommand);
    payload.writeLong(call->getParam(0)->getValue());
    _message::getInstance().post(kGameControlChannel, payload);
    return true;
}

// (bOpen): command 61; the player's in-game menu opened or closed (the game pauses or resumes as
// the session allows), when the bus delivers it.
bool cmdSetInGameMenu(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("(bOpen)", {"*"}, script, call, op);
    if (state <= 0)
        return state == 0;
    _datastream payload(128);
    payload.writeLong(kInGameMenuCommand);
    payload.writeLong(call->getParam(0)->getValue() != 0 ? 1 : 0);
    _message::getInstance().post(kGameControlChannel, payload);
    return true;
}

// (fSpeed): command 33 with the speed factor.
bool cmdSetSpeed(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("(fSpeed)", {"*"}, script, call, op);
    if (state <= 0)
        return state == 0;
    _datastream payload(128);
    payload.writeLong(kSetSpeedCommand);
    payload.writeFloat(call->getParam(0)->getFloatValue());
    _message::getInstance().post(kGameControlChannel, payload);
    return true;
}

bool cmdGetScrollX(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("()", {""}, script, call, op);
    if (state <= 0)
        return state == 0;
    call->setResult(gameShell().view().left);
    return true;
}

bool cmdGetScrollY(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("()", {""}, script, call, op);
    if (state <= 0)
        return state == 0;
    call->setResult(gameShell().view().top);
    return true;
}

// (sParty, sBlue, sGreen, sYellow, sRed): poured into the party's main network up to its capacity;
// 0 and nothing poured for a party not 0 to 8.
bool cmdAddPartyResource(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state =
        scriptCommandPrologue("(sParty, sBlue, sGreen, sYellow, sRed)", {"*,*,*,*,*"}, script, call, op);
    if (state <= 0)
        return state == 0;
    const int32_t party = call->getParam(0)->getValue();
    if (!validParty(party)) {
        call->setResult(0);
        return true;
    }
    _PRICE amount;
    amount.fBlue = float(call->getParam(1)->getValue());
    amount.fGreen = float(call->getParam(2)->getValue());
    amount.fYellow = float(call->getParam(3)->getValue());
    amount.fRed = float(call->getParam(4)->getValue());
    resNetworks().addToParty(int16_t(party), amount);
    call->setResult(1);
    return true;
}

// The text variable receives the text while a pick query is active, else an empty text.
bool setMapText(CScript* script, CScriptLine* call, int16_t op, const char* text)
{
    const int state = scriptCommandPrologue("()", {"string&"}, script, call, op);
    if (state <= 0)
        return state == 0;
    if (auto* variable = dynamic_cast<CScriptVarString*>(scriptParamVar(call->getParam(0))))
        variable->setText(pickObjects().count() > 0 ? text : "");
    call->setResult(0);
    return true;
}

bool cmdGetCurrentMap(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    return setMapText(script, call, op, op == 2 ? gameShell().currentMapFile() : "");
}

bool cmdGetCurrentMapName(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    return setMapText(script, call, op, op == 2 ? gameShell().currentMapName() : "");
}

// (sVersionType): stored and reported to the master servers; the result is left as it was.
bool cmdSetVersionType(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("(sVersionType)", {"*"}, script, call, op);
    if (state <= 0)
        return state == 0;
    gameShell().reportVersionType(int16_t(call->getParam(0)->getValue()));
    return true;
}

// (bFreeze): a cut scene stops the world: every other running thread of the script (but the
// unfreezable ones) stops and is remembered, every object stops being processed and the sound
// effects pause; unfreezing undoes it. Local only: every machine's script freezes its own world.
bool cmdFreeze(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("(bFreeze)", {"value"}, script, call, op);
    if (state <= 0)
        return state == 0;
    const bool freeze = call->getParam(0)->getValue() != 0;
    std::vector<int32_t>& frozen = frozenScriptThreads();
    if (freeze && script) {
        const CScriptThread* current = CScriptThread::current();
        for (int32_t i = 0; i < script->threads.count(); ++i) {
            CScriptThread* thread = script->threads.at(i);
            if (thread == current || !(thread->flags & CScriptThread::TF_RUNNING) ||
                (thread->flags & CScriptThread::TF_UNFREEZABLE))
                continue;
            thread->flags &= ~CScriptThread::TF_RUNNING;
            frozen.push_back(int32_t(thread->threadId));
        }
    } else if (!freeze) {
        for (const int32_t id : frozen) {
            if (CScriptThread* thread = script ? script->threads.findById(uint32_t(id)) : nullptr)
                thread->flags |= CScriptThread::TF_RUNNING;
        }
        frozen.clear();
    }
    forEachObjectPtr(&objectWorld().mainUsed, [freeze](_OBJECT* object) {
        if (freeze)
            object->lObjAttribs3 |= kAttr3NoProcess;
        else
            object->lObjAttribs3 &= ~kAttr3NoProcess;
        return 0;
    });
    if (freeze)
        g_soundEngine.pauseSFX();
    else
        g_soundEngine.resumeSFX();
    call->setResult(1);
    return true;
}

bool cmdGetVersion(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("()", {""}, script, call, op);
    if (state <= 0)
        return state == 0;
    call->setResult(kGameVersion);
    return true;
}

}  // namespace

ScriptCommandCallback GameControlFunction(const char* name)
{
    static const ScriptFunctionEntry functions[] = {{"game::startMap", cmdStartMap},
                                                    {"game::stopMap", cmdStopMap},
                                                    {"game::restartMap", cmdRestartMap},
                                                    {"game::exit", cmdExit},
                                                    {"ssc::fadeoutall", cmdFadeOutAll},
                                                    {"game::initend", cmdInitEnd},
                                                    {"game::loadscript", cmdLoadScript},
                                                    {"con_print", cmdConPrint},
                                                    {"msg::send", cmdMsgSend},
                                                    {"msg::post", cmdMsgPost},
                                                    {"game::controlParty", cmdControlParty},
                                                    {"game::forceGUI", cmdForceGui},
                                                    {"game::forceGUIMouse", cmdForceGuiMouse},
                                                    {"out::setFilter", cmdSetFilter},
                                                    {"routeServer::clear", cmdRouteServerClear},
                                                    {"game::notifyLanguageChange", cmdNotifyLanguageChange},
                                                    {"game::pause", cmdPause},
                                                    {"game::setInGameMenu", cmdSetInGameMenu},
                                                    {"game::setSpeed", cmdSetSpeed},
                                                    {"game::getScrollX", cmdGetScrollX},
                                                    {"game::getScrollY", cmdGetScrollY},
                                                    {"game::addPartyResource", cmdAddPartyResource},
                                                    {"game::getCurrentMap", cmdGetCurrentMap},
                                                    {"game::getCurrentMapName", cmdGetCurrentMapName},
                                                    {"_game::setVersionType", cmdSetVersionType},
                                                    {"_game::getVersion", cmdGetVersion},
                                                    {"game::freeze", cmdFreeze}};
    return findScriptFunction(functions, name);
}

}  // namespace zq
