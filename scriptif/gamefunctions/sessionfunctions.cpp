// The session script functions: game::querySessions_clear, _start, _stop, _getCount and _get,
// game::joinSession, game::startSession and the command line's session host and port.
#include "scriptif/gamefunctions/sessionfunctions.h"

#include "commands/gameshell.h"
#include "commands/netmsg.h"
#include "commands/protocol/netmsgcodec.h"
#include "commands/protocol/netmsgids.h"
#include "commands/protocol/netmsglayer.h"
#include "commands/session/sessioncontrol.h"
#include "commands/session/sessionlist.h"
#include "commands/session/sessions.h"
#include "platform/threads/thread.h"
#include "scriptif/classes/scriptvarsession.h"
#include "scriptif/gamefunctions/gamecontrolfunctions.h"
#include "scriptif/support/scriptfunctiontable.h"
#include "zqgen_lib/diagnostics/dbglog.h"
#include "zqgen_lib/io/datastream.h"
#include "zqgen_lib/messaging/messagebus.h"
#include "zqgen_lib/time/perfcounter.h"
#include "zqscript_lib/scriptcommandargs.h"
#include "zqscript_lib/scriptline.h"
#include "zqscript_lib/scriptparam.h"

#include <cstdint>

namespace zq {

namespace {

// How long game::joinSession waits for the host to hand out a player slot, and its step.
constexpr int32_t kJoinWaitMs = 2000;
constexpr uint32_t kJoinStepMs = 10;

CScriptVarSession* sessionArgument(CScriptLine* call, int32_t index)
{
    return dynamic_cast<CScriptVarSession*>(scriptParamVar(call->getParam(index)));
}

void initWhenNeeded()
{
    if (!css_isInitialised())
        css_init();
}

// The menu frame dispatches network datagrams only while a session runs: the session list hears the
// answers to its queries when it is read.
constexpr int32_t kMostDatagramsPerRead = 256;

void takeWaitingAnswers()
{
    for (int32_t n = 0; n < kMostDatagramsPerRead && css_dispatchOnePacket(); ++n) {
    }
}

// ([strHostIp16]): asks the address ("host:port") for sessions, as a master (which lists its hosts)
// and as a host (which answers with its own session), or without one every machine of the local
// network; the answers fill the session list in later frames.
bool cmdQuerySessionsStart(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("([strHostIp16 = ''])\t\t// query for sessions in a LAN, or give a specific ip",
                                            {"", "*"}, script, call, op);
    if (state <= 0)
        return state == 0;
    if (call->getParamCount() == 0) {
        css_querySessionsLan();
    } else {
        initWhenNeeded();
        const char* address = scriptParamText(call->getParam(0));
        css_querySessionsAtList(address);
        css_querySessionsDirectAtList(address);
    }
    call->setResult(1);
    return true;
}

bool cmdQuerySessionsStop(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("()", {""}, script, call, op);
    if (state <= 0)
        return state == 0;
    call->setResult(1);
    return true;
}

bool cmdQuerySessionsClear(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("()", {""}, script, call, op);
    if (state <= 0)
        return state == 0;
    initWhenNeeded();
    css_clearSessions();
    call->setResult(1);
    return true;
}

bool cmdQuerySessionsGetCount(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("()", {""}, script, call, op);
    if (state <= 0)
        return state == 0;
    initWhenNeeded();
    takeWaitingAnswers();
    call->setResult(css_getSessionCount());
    return true;
}

// (sNr, session&): the listed session n into the variable (1), or the variable cleared (0).
bool cmdQuerySessionsGet(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("(sNr, session&)", {"*,session&"}, script, call, op);
    if (state <= 0)
        return state == 0;
    CScriptVarSession* session = sessionArgument(call, 1);
    if (!session) {
        call->setResult(0);
        return true;
    }
    session->reset();
    initWhenNeeded();
    takeWaitingAnswers();
    _APPSESSION record;
    if (css_getSessionCount() > 0 && css_getSession(call->getParam(0)->getValue(), record)) {
        session->setRecord(record);
        call->setResult(1);
    } else {
        session->reset();
        call->setResult(0);
    }
    return true;
}

// (session&, strPlayerName): joins the session's host as a client and waits (at most 2 s, keeping
// the network datagrams moving) until the host hands out a player slot: 1, or 0 when it did not.
bool cmdJoinSession(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("(session&,strPlayerName)", {"session&,*"}, script, call, op);
    if (state <= 0)
        return state == 0;
    CScriptVarSession* session = sessionArgument(call, 0);
    _APPSESSION record;
    if (session)
        copyAppSession(record, session->record());
    if (record.usVersion != kAppSessionVersion)
        dbgLog("[W] version mismatch (server: v%d, client: v%d). This could lead to severe problems, man. \n",
               int(record.usVersion), int(kAppSessionVersion));
    if (!css_joinSession(record.lAddress, record.usPort)) {
        dbgLog("could not join session.\n");
        call->setResult(0);
        return true;
    }
    const int32_t start = GetTimeMs();
    while (netmsgLayer().session().localSlot == -1) {
        if (GetTimeMs() - start > kJoinWaitMs) {
            dbgLog("could not join session.\n");
            call->setResult(0);
            return true;
        }
        platform::sleepMs(kJoinStepMs);
        css_dispatchOnePacket();
    }
    call->setResult(1);
    return true;
}

// (mapFileName, mapName, sGameMode, sHumanPlayers, sAiPlayers): the host starts the map for every
// player (1), a client asks its host to start it, outside a session nothing happens (0).
bool cmdStartSession(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("(mapFileName,mapName,sGameMode,sHumanPlayers,sAiPlayers)",
                                            {"string,string,value,value,value"}, script, call, op);
    if (state <= 0)
        return state == 0;
    const char* mapFile = scriptParamText(call->getParam(0));
    const char* mapName = scriptParamText(call->getParam(1));
    if (css_isHost()) {
        if (script)
            script->setPaused(true, true);
        _datastream payload(256);
        payload.writeLong(kStartMapCommand);
        payload.writeText(mapFile);
        payload.writeText(mapName);
        payload << uint8_t(1);
        _message::getInstance().post(kGameControlChannel, payload);
        NetMsg<NETMSG_STARTSESSION> start;
        start.mapFileName.set(mapFile);
        start.mapName.set(mapName);
        if (netmsgWrite(netmsgLayer(), NetStream::Immediate, start))
            netmsgFlushImm();
        css_setSessionGameMode(call->getParam(2)->getValue());
        css_setSessionHumanPlayers(call->getParam(3)->getValue());
        css_setSessionAiPlayers(call->getParam(4)->getValue());
        css_setSessionStarted();
        call->setResult(1);
        return true;
    }
    if (css_isClient()) {
        NetMsg<NETMSG_REQUESTSTARTSESSION> request;
        request.mapFileName.set(mapFile);
        if (netmsgWrite(netmsgLayer(), NetStream::Immediate, request))
            netmsgFlushImm();
        return true;
    }
    call->setResult(0);
    return true;
}

// (): the session host of the "-xfjs" switch as a text.
bool cmdGetSessionHost(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("()", {""}, script, call, op);
    if (state <= 0)
        return state == 0;
    static CScriptResultText text;
    call->setResult(text.set(gameShell().commandLineSessionHost()));
    return true;
}

// (): the session port of the "-xfjs" switch as a text (not a number).
bool cmdGetSessionPort(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("()", {""}, script, call, op);
    if (state <= 0)
        return state == 0;
    static CScriptResultText text;
    call->setResult(text.set(gameShell().commandLineSessionPort()));
    return true;
}

}  // namespace

ScriptCommandCallback SessionFunction(const char* name)
{
    static const ScriptFunctionEntry functions[] = {{"game::querySessions_clear", cmdQuerySessionsClear},
                                                    {"game::querySessions_start", cmdQuerySessionsStart},
                                                    {"game::querySessions_stop", cmdQuerySessionsStop},
                                                    {"game::querySessions_get", cmdQuerySessionsGet},
                                                    {"game::querySessions_getCount", cmdQuerySessionsGetCount},
                                                    {"game::joinSession", cmdJoinSession},
                                                    {"game::startSession", cmdStartSession},
                                                    {"cmdLine::getSessionHost", cmdGetSessionHost},
                                                    {"cmdLine::getSessionPort", cmdGetSessionPort}};
    return findScriptFunction(functions, name);
}

}  // namespace zq
