// The session script functions: the session queries and the listing, creating, joining, starting
// and quitting a session, the player table, custom messages between the machines of a session and
// to the master server, and the command line's session host and port.
#include "scriptif/gamefunctions/sessionfunctions.h"

#include "commands/gameshell.h"
#include "commands/netmsg.h"
#include "commands/protocol/netmsgcodec.h"
#include "commands/protocol/netmsgids.h"
#include "commands/protocol/netmsglayer.h"
#include "commands/session/sessionannounce.h"
#include "commands/session/sessioncheck.h"
#include "commands/session/sessioncontrol.h"
#include "commands/session/sessionlist.h"
#include "commands/session/sessions.h"
#include "net/chatclients.h"
#include "net/inet.h"
#include "net/udp.h"
#include "objects/interface/viewcentre.h"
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
#include "zqscript_lib/values/scriptvarserialbuffer.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace zq {

namespace {

// How long game::joinSession waits for the host to hand out a player slot, and its step.
// How long a join waits for the host's player slot unless [MultiPlayer] joinTimeout (ms) says
// otherwise.
constexpr int32_t kDefaultJoinWaitMs = 5000;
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
// network (or the [MultiPlayer] lanSearch addresses); the answers fill the session list in later frames.
bool cmdQuerySessionsStart(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("([strHostIp16 = ''])\t\t// query for sessions in a LAN, or give a specific ip",
                                            {"", "*"}, script, call, op);
    if (state <= 0)
        return state == 0;
    if (call->getParamCount() == 0) {
        // [MultiPlayer] lanSearch names the addresses to ask instead of every adapter's broadcast
        // (a network without broadcasts, or a machine that must keep its queries to itself).
        const std::string lanSearch = gameShell().readSetting("MultiPlayer", "lanSearch");
        if (lanSearch.empty()) {
            css_querySessionsLan();
        } else {
            initWhenNeeded();
            css_querySessionsDirectAtList(lanSearch.c_str());
        }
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

constexpr int32_t kLastParty = 8;
constexpr int32_t kPlayerSlots = 8;
constexpr uint8_t kChatServiceId = 128;
constexpr uint8_t kLobbyStatusInSession = 2;
constexpr uint8_t kLobbyStatusOnline = 1;
// The type of a game event string sent to the master server.
constexpr uint16_t kMasterEventString = 0xFB03;
// How long game::listSessions waits for the answers.
constexpr uint32_t kListWaitMs = 250;

bool validSlot(int32_t slot)
{
    return slot >= 0 && slot < kPlayerSlots;
}

bool validParty(int32_t party)
{
    return party >= 0 && party <= kLastParty;
}

NetSessionState& sessionState()
{
    return netmsgLayer().session();
}

CScriptVarSerialbuffer* bufferArgument(CScriptLine* call, int32_t index)
{
    return dynamic_cast<CScriptVarSerialbuffer*>(scriptParamVar(call->getParam(index)));
}

const char* masterList()
{
    return gameShell().masterServers();
}

// The session's chat service and client go with the session.
void deleteSessionChat()
{
    delete g_chatService;
    g_chatService = nullptr;
    delete g_chatClients[1];
    g_chatClients[1] = nullptr;
}

void setLobbyStatus(uint8_t status)
{
    if (CUSHChatClient* lobby = g_chatClients[0]) {
        lobby->state = status;
        lobby->sendName();
    }
}

// After a change of the local table: a client sends its slot's record, a host the whole table;
// outside a session the change stays local.
void sendPlayerTableChange(int32_t slot)
{
    if (css_isClient()) {
        NetMsg<NETMSG_SENDSINGLEPLAYER> single;
        single.slot = int16_t(slot);
        netPlayerEncode(sessionState().players[size_t(slot)], single.player.data());
        if (netmsgWrite(netmsgLayer(), NetStream::Immediate, single))
            netmsgFlushImm();
    } else if (css_isHost()) {
        netmsgSendPlayerInfo();
    }
}

// The join's wait for the host's player slot: [MultiPlayer] joinTimeout, 500 ms to 10 minutes.
int32_t joinWaitMs()
{
    const std::string text = gameShell().readSetting("MultiPlayer", "joinTimeout");
    char* end = nullptr;
    const long value = text.empty() ? 0 : std::strtol(text.c_str(), &end, 10);
    if (text.empty() || !end || *end != 0 || value <= 0)
        return kDefaultJoinWaitMs;
    return int32_t(std::clamp<long>(value, 500, 600000));
}

// (session&, strPlayerName): joins the session's host as a client and waits (at most the join
// timeout, keeping the network datagrams moving) until the host hands out a player slot: 1, or 0
// when it did not. A join that gets no slot in time is given up: the log says so with the host and
// the time, and the half-made session is left (the connection stops asking the host).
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
    const int32_t waitMs = joinWaitMs();
    while (netmsgLayer().session().localSlot == -1) {
        if (GetTimeMs() - start > waitMs) {
            const PeerAddress host{uint32_t(record.lAddress), record.usPort};
            dbgLog("[session] no player slot from the host at %s within %d ms: the join is given up\n",
                   _inet::addressPortToString(host), int(waitMs));
            css_quit();
            call->setResult(0);
            return true;
        }
        platform::sleepMs(kJoinStepMs);
        css_dispatchOnePacket();
    }
    deleteSessionChat();
    g_chatClients[1] = new CUSHChatClient(_udp::getInstance(), _inet::ipToString(uint32_t(record.lAddress)),
                                          record.usPort, kChatServiceId, scriptParamText(call->getParam(1)));
    setLobbyStatus(kLobbyStatusInSession);
    call->setResult(1);
    return true;
}

// (Name, sbInfo64, sMaxPlayers[, strMasters[, strPlayerName]]): hosts a session announced to the
// master servers; 1, or 0 (logged) when it could not be made.
bool cmdCreateSession(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("(Name,sbInfo64,sMaxPlayers[,strMasters[,strPlayerName]])",
                                            {"*,serialbuffer&,*", "*,serialbuffer&,*,*", "*,serialbuffer&,*,*,*"},
                                            script, call, op);
    if (state <= 0)
        return state == 0;
    const std::string playerName = call->getParamCount() >= 5 ? scriptParamText(call->getParam(4)) : "";
    const std::string name = scriptParamText(call->getParam(0));
    CScriptVarSerialbuffer* info = bufferArgument(call, 1);
    if (!info || !info->getBuffer()) {
        dbgLog("could not create session: invalid sbInfo64...\n");
        call->setResult(0);
        return true;
    }
    const std::string masters = call->getParamCount() >= 4 ? scriptParamText(call->getParam(3)) : masterList();
    if (!css_createSession(name.c_str(), masters.c_str())) {
        dbgLog("could not create session: %s\n", "");
        call->setResult(0);
        return true;
    }
    const CSerialBuffer* bytes = info->getBuffer();
    if (bytes->getSize() > 0) {
        uint8_t block[kAppSessionInfoSize] = {};
        std::memcpy(block, bytes->getData(), size_t(std::min<int32_t>(bytes->getSize(), kAppSessionInfoSize)));
        css_setSessionInfo(block);
    }
    deleteSessionChat();
    g_chatService = new CUSHChatService(_udp::getInstance(), nullptr, kChatServiceId);
    // The host's own player talks to its chat service over loopback: the machine's name need not
    // resolve.
    g_chatClients[1] = new CUSHChatClient(_udp::getInstance(), "127.0.0.1", _udp::getInstance().getLocalPort(),
                                          kChatServiceId, playerName.c_str());
    setLobbyStatus(kLobbyStatusInSession);
    _NETPLAYER& local = sessionState().players[size_t(std::max<int16_t>(0, sessionState().localSlot))];
    local.bPresent = 1;
    local.bReady = 0;
    local.sParty = 1;
    local.name.set("Player");
    call->setResult(1);
    return true;
}

// (): the session chat goes; a host ends the session for everybody (command 34), a client leaves it
// (command 35).
bool cmdQuitSession(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("()", {""}, script, call, op);
    if (state <= 0)
        return state == 0;
    deleteSessionChat();
    setLobbyStatus(kLobbyStatusOnline);
    if (css_isHost())
        _message::getInstance().postValues(kGameControlChannel, kKillSessionCommand, 0);
    else if (css_isClient())
        _message::getInstance().postValues(kGameControlChannel, kLeaveSessionCommand, 0);
    call->setResult(1);
    return true;
}

// (): asks the master servers, waits a quarter of a second and lists what is known in the log.
bool cmdListSessions(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("()", {""}, script, call, op);
    if (state <= 0)
        return state == 0;
    initWhenNeeded();
    for (int i = 0; i < 3; ++i)
        css_querySessionsAtList(masterList());
    platform::sleepMs(kListWaitMs);
    takeWaitingAnswers();
    const int32_t count = css_getSessionCount();
    if (count == 0) {
        dbgLog("no sessions.\n");
    } else {
        dbgLog("Sessions:\n------------------------------------------------------------\n");
        for (int32_t i = 0; i < count; ++i) {
            _APPSESSION record;
            if (!css_getSession(i, record))
                continue;
            record.name.text[sizeof record.name.text - 1] = 0;
            dbgLog("%d: %30s %02d/%02d v%d suid:%d\n", int(i), record.name.c_str(), 0, 0, int(record.usVersion),
                   int(record.lUniqueId));
        }
    }
    call->setResult(1);
    return true;
}

// (session&): the hosted session's record (1 on the host), else the variable reset (0).
bool cmdGetHostedSession(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("(session&)\t\t\t// only host gets a session here.", {"session&"},
                                            script, call, op);
    if (state <= 0)
        return state == 0;
    CScriptVarSession* session = sessionArgument(call, 0);
    call->setResult(0);
    if (!session)
        return true;
    session->reset();
    _APPSESSION record;
    if (css_isHost() && css_getHostedSession(record)) {
        session->setRecord(record);
        call->setResult(1);
    }
    return true;
}

// (session&, serialbuffer&): the session's 64-byte info block into a new buffer, read from its start.
bool cmdGetInfo64(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("(session&,serialbuffer&)", {"session&,serialbuffer&"}, script, call, op);
    if (state <= 0)
        return state == 0;
    CScriptVarSession* session = sessionArgument(call, 0);
    CScriptVarSerialbuffer* buffer = bufferArgument(call, 1);
    if (!session || !buffer) {
        call->setResult(0);
        return true;
    }
    buffer->alloc(kAppSessionInfoSize);
    CSerialBuffer* bytes = buffer->getBuffer();
    bytes->writeBlock(session->record().info.data(), kAppSessionInfoSize);
    bytes->rewind();
    call->setResult(1);
    return true;
}

// ([pszMasters = 'default']): the hosted session is taken off the master servers' lists.
bool cmdUnregisterSession(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("([pszMasters = 'default'])", {"", "*"}, script, call, op);
    if (state <= 0)
        return state == 0;
    css_unregisterSession(call->getParamCount() > 0 ? scriptParamText(call->getParam(0)) : masterList());
    call->setResult(0);
    return true;
}

// Recording and replaying sessions is not part of this program: the check accepts both forms, the
// run answers false.
bool cmdRecordSession(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("(sNr, strFile) | (pszHostIp, sPortNo, strFile)",
                                            {"*,string", "string, *, string"}, script, call, op);
    if (state <= 0)
        return state == 0;
    return false;
}

// (strFile): the file is not read; both write buffers of the game messages are emptied.
bool cmdReplaySession(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("(strFile)", {"string"}, script, call, op);
    if (state <= 0)
        return state == 0;
    netmsgReset();
    netmsgResetImm();
    call->setResult(1);
    return true;
}

// (sbMsg[,sToPlayer=-1]): the buffer's bytes as a custom message, sent at once: from a client to its
// host, from the host to one player or to all (-1). 0 when the variable holds no buffer or the
// message would be too long (logged).
bool cmdNetSendCustom(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue(
        "(sbMsg[,sToPlayer=-1])\t\t// clients can only send to hosts, hosts can send to specific players or to all (-1)",
        {"serialbuffer&,*", "serialbuffer&"}, script, call, op);
    if (state <= 0)
        return state == 0;
    CScriptVarSerialbuffer* buffer = bufferArgument(call, 0);
    if (!buffer || !buffer->getBuffer()) {
        call->setResult(0);
        return true;
    }
    const int32_t toPlayer = call->getParamCount() == 2 ? call->getParam(1)->getValue() : -1;
    call->setResult(1);
    if (!css_isInitialised())
        return true;
    const CSerialBuffer* bytes = buffer->getBuffer();
    NetMsg<NETMSG_CUSTOM> custom;
    custom.a = sessionState().localSlot;
    custom.b = int16_t(toPlayer);
    custom.data.bytes.assign(bytes->getData(), bytes->getData() + bytes->getSize());
    if (!netmsgWrite(netmsgLayer(), NetStream::Immediate, custom)) {
        dbgLog("[W] game::netSendCustom: refused a message of %d bytes (too long)\n", int(bytes->getSize()));
        call->setResult(0);
        return true;
    }
    netmsgFlushImm();
    return true;
}

// (sMsg, sParty, sParam): on the host a custom message with a = sMsg, b = sParty and sParam as its
// two data bytes, sent with the next scheduled package.
bool cmdHostSendCustom(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue(
        "(sMsg,sParty,sParam)\t\t// clients can only send to hosts, hosts can send to specific players or to all (-1)",
        {"*,*,*"}, script, call, op);
    if (state <= 0)
        return state == 0;
    if (!css_isHost())
        return true;
    const int16_t param = int16_t(call->getParam(2)->getValue());
    NetMsg<NETMSG_CUSTOM> custom;
    custom.a = int16_t(call->getParam(0)->getValue());
    custom.b = int16_t(call->getParam(1)->getValue());
    custom.data.bytes = {uint8_t(uint16_t(param) & 0xFF), uint8_t(uint16_t(param) >> 8)};
    netmsgWrite(netmsgLayer(), NetStream::Scheduled, custom);
    return true;
}

// (strMessage): the text as a game event string to the master servers.
bool cmdNetSendEventString(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("(strMessage)\t\t// eg. \"PLAYERDATA;3\" ", {"*"}, script, call, op);
    if (state <= 0)
        return state == 0;
    if (scriptParamIsText(call->getParam(0))) {
        _datastream message(128);
        message.writeUShort(kMasterEventString);
        message.writeText(scriptParamText(call->getParam(0)));
        css_sendToMaster(masterList(), message.getData(), message.getSize());
    }
    call->setResult(1);
    return true;
}

// (sbMsg): the buffer's bytes as they are to the master servers.
bool cmdNetSendToMaster(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue(
        "(sbMsg)\t\t\t// use with extreme caution... can crash the server...", {"serialbuffer&"}, script, call, op);
    if (state <= 0)
        return state == 0;
    CScriptVarSerialbuffer* buffer = bufferArgument(call, 0);
    if (buffer && buffer->getBuffer())
        css_sendToMaster(masterList(), buffer->getBuffer()->getData(), buffer->getBuffer()->getSize());
    call->setResult(1);
    return true;
}

bool cmdNetSetLatency(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("(lLatencyMs)", {"*"}, script, call, op);
    if (state <= 0)
        return state == 0;
    gameShell().setClientLatency(call->getParam(0)->getValue());
    call->setResult(1);
    return true;
}

// (sClientNo, sParty): the slot's party, and the whole table to every machine; 0 and nothing changed
// for a slot outside 0 to 7 or a party outside 0 to 8.
bool cmdClientSetParty(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("(sClientNo,sParty)", {"*,*"}, script, call, op);
    if (state <= 0)
        return state == 0;
    const int32_t slot = call->getParam(0)->getValue();
    const int32_t party = call->getParam(1)->getValue();
    // A slot outside 0 to 7 or a party outside 0 to 8 changes and sends nothing; the call still
    // answers 1.
    call->setResult(1);
    if (!validSlot(slot) || !validParty(party))
        return true;
    if (css_isInitialised()) {
        sessionState().players[size_t(slot)].sParty = int16_t(party);
        netmsgSendPlayerInfo();
    }
    return true;
}

bool cmdSetPlayerParty(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("(sPlayerId, sParty)", {"*,*"}, script, call, op);
    if (state <= 0)
        return state == 0;
    const int32_t slot = call->getParam(0)->getValue();
    const int32_t party = call->getParam(1)->getValue();
    // A slot outside 0 to 7 or a party outside 0 to 8 changes nothing; the call still answers 1.
    call->setResult(1);
    if (validSlot(slot) && validParty(party)) {
        sessionState().players[size_t(slot)].sParty = int16_t(party);
        sendPlayerTableChange(slot);
    }
    return true;
}

bool cmdGetPlayerParty(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("(sPlayerId)", {"*"}, script, call, op);
    if (state <= 0)
        return state == 0;
    const int32_t slot = call->getParam(0)->getValue();
    call->setResult(validSlot(slot) ? sessionState().players[size_t(slot)].sParty : 0);
    return true;
}

// (sPlayerId, strName): the slot's name, cut to 33 characters.
bool cmdSetPlayerName(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("(sPlayerId, strName)", {"*,*"}, script, call, op);
    if (state <= 0)
        return state == 0;
    const int32_t slot = call->getParam(0)->getValue();
    if (validSlot(slot)) {
        sessionState().players[size_t(slot)].name.set(scriptParamText(call->getParam(1)));
        sendPlayerTableChange(slot);
    }
    call->setResult(1);
    return true;
}

bool cmdGetPlayerId(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("()", {""}, script, call, op);
    if (state <= 0)
        return state == 0;
    call->setResult(sessionState().localSlot);
    return true;
}

bool cmdIsSessionClient(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("()", {""}, script, call, op);
    if (state <= 0)
        return state == 0;
    call->setResult(css_isClient() ? 1 : 0);
    return true;
}

bool cmdGetPlayers(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("()", {""}, script, call, op);
    if (state <= 0)
        return state == 0;
    int32_t count = 0;
    for (const _NETPLAYER& player : sessionState().players)
        count += player.bPresent != 0;
    call->setResult(count);
    return true;
}

bool cmdGetMasterServer(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("()", {""}, script, call, op);
    if (state <= 0)
        return state == 0;
    static CScriptResultText text;
    call->setResult(text.set(masterList()));
    return true;
}

// (sParty, x, y): centres that party's view on the point; 0 and nothing for a party not 0 to 8.
bool cmdCenterParty(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("(sParty, x, y)", {"*,*,*"}, script, call, op);
    if (state <= 0)
        return state == 0;
    const int32_t party = call->getParam(0)->getValue();
    // A party outside 0 to 8 has no view to centre; the call still answers 1.
    call->setResult(1);
    if (validParty(party))
        setScrollCenterPos(call->getParam(1)->getValue(), call->getParam(2)->getValue(), int16_t(party));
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
        css_announceSessionStart();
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

// (): the running level's tick and state hash as the dedicated server's terminal answers
// "statehash" ("statehash tick 500 hash 0123456789abcdef"; "statehash: no level runs"), also
// written to the log; on hosts and clients alike.
bool cmdStateHash(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("()", {""}, script, call, op);
    if (state <= 0)
        return state == 0;
    static CScriptResultText text;
    const std::string answer = sessionStateHashAnswer(netmsgLayer());
    dbgLog("%s\n", answer.c_str());
    call->setResult(text.set(answer.c_str()));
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

// Whether a player holds the slot: one who joined (the slot is used) or the host's own.
bool slotHeld(int32_t slot)
{
    if (!validSlot(slot))
        return false;
    const _NETPLAYER& player = sessionState().players[size_t(slot)];
    return player.bSlotUsed != 0 || player.bPresent != 0;
}

// (sPlayerId): the slot's player name, "" for a slot outside 0 to 7 or one no player holds.
bool cmdGetPlayerName(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("(sPlayerId)", {"*"}, script, call, op);
    if (state <= 0)
        return state == 0;
    const int32_t slot = call->getParam(0)->getValue();
    static CScriptResultText text;
    call->setResult(text.set(slotHeld(slot) ? sessionState().players[size_t(slot)].name.c_str() : ""));
    return true;
}

// (sPlayerId): 1 when a player holds the slot, else 0 (also for a slot outside 0 to 7).
bool cmdIsPlayerPresent(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("(sPlayerId)", {"*"}, script, call, op);
    if (state <= 0)
        return state == 0;
    const int32_t slot = call->getParam(0)->getValue();
    call->setResult(slotHeld(slot) ? 1 : 0);
    return true;
}

// (sPlayerId): 1 when the slot's player said it is ready, else 0.
bool cmdIsPlayerReady(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("(sPlayerId)", {"*"}, script, call, op);
    if (state <= 0)
        return state == 0;
    const int32_t slot = call->getParam(0)->getValue();
    call->setResult(slotHeld(slot) && sessionState().players[size_t(slot)].bReady != 0 ? 1 : 0);
    return true;
}

// (bReady): this machine's player is ready (1) or not (0) in the session's lobby: a client tells
// its host, which tells every player; the host's own flag goes out with its player table. 0 and
// nothing sent outside a session.
bool cmdSetPlayerReady(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("(bReady)", {"*"}, script, call, op);
    if (state <= 0)
        return state == 0;
    const int16_t slot = sessionState().localSlot;
    const bool ready = call->getParam(0)->getValue() != 0;
    if (!validSlot(slot) || !(css_isHost() || css_isClient())) {
        call->setResult(0);
        return true;
    }
    sessionState().players[size_t(slot)].bReady = ready ? 1 : 0;
    if (css_isClient()) {
        NetMsg<NETMSG_PLAYERREADY> told;
        told.slot = slot;
        told.ready = ready ? 1 : 0;
        if (netmsgWrite(netmsgLayer(), NetStream::Immediate, told))
            netmsgFlushImm();
    } else {
        netmsgSendPlayerInfo();
    }
    call->setResult(1);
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
                                                    {"game::querySessions_getHostedSession", cmdGetHostedSession},
                                                    {"game::querySessions_getInfo64", cmdGetInfo64},
                                                    {"game::getSessions", cmdQuerySessionsGetCount},
                                                    {"game::listSessions", cmdListSessions},
                                                    {"game::createSession", cmdCreateSession},
                                                    {"game::quitSession", cmdQuitSession},
                                                    {"game::unregisterSession", cmdUnregisterSession},
                                                    {"game::recordSession", cmdRecordSession},
                                                    {"game::replaySession", cmdReplaySession},
                                                    {"game::netSendCustom", cmdNetSendCustom},
                                                    {"game::hostSendCustom", cmdHostSendCustom},
                                                    {"game::netSendEventStringToMaster", cmdNetSendEventString},
                                                    {"game::netSendToMaster", cmdNetSendToMaster},
                                                    {"game::netSetLatency", cmdNetSetLatency},
                                                    {"client::setParty", cmdClientSetParty},
                                                    {"game::setPlayerParty", cmdSetPlayerParty},
                                                    {"game::getPlayerParty", cmdGetPlayerParty},
                                                    {"game::setPlayerName", cmdSetPlayerName},
                                                    {"game::getPlayerId", cmdGetPlayerId},
                                                    {"game::getSessionClientNo", cmdGetPlayerId},
                                                    {"game::isSessionClient", cmdIsSessionClient},
                                                    {"game::getPlayers", cmdGetPlayers},
                                                    {"game::getMasterServer", cmdGetMasterServer},
                                                    {"game::centerParty", cmdCenterParty},
                                                    {"game::joinSession", cmdJoinSession},
                                                    {"game::startSession", cmdStartSession},
                                                    {"game::stateHash", cmdStateHash},
                                                    {"statehash", cmdStateHash},
                                                    {"cmdLine::getSessionHost", cmdGetSessionHost},
                                                    {"cmdLine::getSessionPort", cmdGetSessionPort},
                                                    {"game::getPlayerName", cmdGetPlayerName},
                                                    {"game::isPlayerPresent", cmdIsPlayerPresent},
                                                    {"game::isPlayerReady", cmdIsPlayerReady},
                                                    {"game::setPlayerReady", cmdSetPlayerReady}};
    return findScriptFunction(functions, name);
}

}  // namespace zq
