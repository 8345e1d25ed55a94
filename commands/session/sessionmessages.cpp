// Receivers of the session and control messages: the player table, readiness, session start and
// end, chat and custom script messages, clock, speed and pause, the level choice.
#include "commands/session/sessionmessages.h"

#include "behaviour/input/inputmode.h"
#include "commands/session/chatline.h"
#include "commands/session/localparty.h"
#include "commands/session/sessioncheck.h"
#include "commands/session/sessionconnection.h"
#include "commands/gameshell.h"
#include "commands/protocol/netmsgcodec.h"
#include "commands/protocol/netmsgsessioncheck.h"
#include "commands/input/selectionsets.h"
#include "zqscript_lib/scriptvarserialbuffer.h"
#include "hud/screenfader.h"
#include "objects/world/partyrelations.h"
#include "platform/files/ini.h"
#include "platform/files/path.h"
#include "zqgen_lib/diagnostics/dbglog.h"

#include <cstdio>
#include <string>

namespace zq {

namespace {

// Receives the session messages of both network families and turns them into changes of the player
// table, the shell and the screen. The dispatcher calls one receiver per message; a receiver with
// a payload decodes it first and drops the message when that fails. The host is the authority: it
// checks a client's request, updates its own table and sends the result out, and the client
// receivers copy that result. Answers mostly go through the immediate stream and are flushed at
// once. installSessionMessages must run before any of these receivers can be reached.
constexpr NetStream kS = NetStream::Scheduled;
constexpr NetStream kI = NetStream::Immediate;

// Slot numbers arrive from peers, so every table access by a received slot goes through this range
// check. Callers must handle the null result; most of them drop the message.
_NETPLAYER* slotRecord(NetMsgContext& ctx, int32_t slot)
{
    if (!netPlayerSlotValid(slot))
        return nullptr;
    return &ctx.layer.session().players[size_t(slot)];
}

const char* playerName(NetMsgContext& ctx, int32_t slot)
{
    _NETPLAYER* player = slotRecord(ctx, slot);
    return player ? player->name.c_str() : "";
}

// Always yields a record: an invalid local slot falls back to slot 0, so callers need no null
// check.
_NETPLAYER& localPlayer(CNetMsgLayer& layer)
{
    const int16_t slot = layer.session().localSlot;
    return layer.session().players[size_t(netPlayerSlotValid(slot) ? slot : 0)];
}

// The format must hold exactly one %s, since text is the sole argument. Output beyond 255
// characters is cut off.
void progress(NetMsgContext& ctx, const char* format, const char* text)
{
    IGameShell& shell = ctx.layer.shell();
    if (!shell.isDedicatedServer())
        return;
    char line[256];
    std::snprintf(line, sizeof line, format, text);
    shell.progressPrint(line);
}

template <uint16_t Op>
void sendNow(CNetMsgLayer& layer, const NetMsg<Op>& msg)
{
    // A message that could not be written is not flushed, and the caller is not told.
    if (netmsgWrite(layer, kI, msg))
        layer.flush(kI);
}

// A map file named by a peer must lie inside the game folder.
bool mapInsideGameFolder(NetMsgContext& ctx, const char* mapFile)
{
    std::string resolved;
    if (mapFile[0] && platform::resolveInRoot(ctx.layer.shell().gameFolder(), mapFile, resolved))
        return true;
    dbgLog("[netmsg] map '%s' lies outside the game folder: refused\n", mapFile);
    return false;
}

// The chat rule: a line for everybody, or for a party the local player is not hostile to.
void showChatLine(CNetMsgLayer& layer, int16_t senderSlot, int16_t party, const char* text)
{
    // Party -1 addresses everybody and skips the relation lookup. For a real party, the relation
    // of the local player's party towards it decides, and the values 0, 32 and 33 suppress the
    // line.
    if (party != -1) {
        const uint8_t relation = g_partyRelations.get(localPlayer(layer).sParty, party);
        if (relation == 0 || relation == 32 || relation == 33)
            return;
    }
    chatPrint(layer, senderSlot, text);
}

// ---- client family ----

void clientPlayerInfo(NetMsgContext& ctx)
{
    NetMsg<NETMSG_PLAYERINFO> msg;
    if (!netmsgReadReceived(ctx, msg))
        return;
    dbgLog("[_custom] NETMSG_PLAYERINFO ...\n");
    // Overwrites the client's whole table with the host's, so local edits last only until the next
    // such message unless the host has taken them over.
    netPlayerTableDecode(msg.players.data(), ctx.layer.session().players);
}

void clientRequestProcessed(NetMsgContext& ctx)
{
    NetMsg<NETMSG_REQUESTPROCESSED> msg;
    // The answer can reach clients other than the one that asked, so the slot is compared before a
    // selection set is dropped.
    if (netmsgReadReceived(ctx, msg) && msg.slot == ctx.layer.session().localSlot)
        cui_dropSelectionSet(msg.selection);
}

void clientStartLevel(NetMsgContext& ctx)
{
    ctx.layer.setExecutionSync(true);
    ctx.layer.dispatcher().setLevelStarted(true);
}

void clientRequestReady(NetMsgContext& ctx)
{
    NetMsg<NETMSG_REQUESTREADY> msg;
    if (!netmsgReadReceived(ctx, msg))
        return;
    NetMsg<NETMSG_CLIENTREADY> answer;
    // The host marks the player of this slot as ready in hostClientReady. The answer goes out
    // before the phase is stored, and it carries no phase itself.
    answer.slot = ctx.layer.session().localSlot;
    sendNow(ctx.layer, answer);
    ctx.layer.session().levelStartPhase = msg.phase;
}

void clientStartSession(NetMsgContext& ctx)
{
    NetMsg<NETMSG_STARTSESSION> msg;
    // Both checks come before any state changes: a refused map leaves the client in its present
    // world, still taking that world's messages.
    if (!netmsgReadReceived(ctx, msg) || !mapInsideGameFolder(ctx, msg.mapFileName.c_str()))
        return;
    // The game's messages count again from the host's new world on (the first message of its
    // level start); what the host sent of its last level until then is dropped.
    netmsgAwaitNewWorld(&ctx.layer);
    ctx.layer.shell().postStartGame(msg.mapFileName.c_str(), msg.mapName.c_str());
}

void clientPlayerReady(NetMsgContext& ctx)
{
    NetMsg<NETMSG_PLAYERREADY> msg;
    if (!netmsgReadReceived(ctx, msg))
        return;
    if (_NETPLAYER* player = slotRecord(ctx, msg.slot))
        player->bReady = msg.ready != 0;
}

void clientKillSession(NetMsgContext& ctx)
{
    dbgLog("[_custom] NETMSG_KILLSESSION \n");
    ctx.layer.shell().setSessionKilled();
}

void clientSetSessionName(NetMsgContext& ctx)
{
    NetMsg<NETMSG_SETSESSIONNAME> msg;
    if (netmsgReadReceived(ctx, msg))
        ctx.layer.session().sessionName = msg.sessionName;
}

void clientTalkTo(NetMsgContext& ctx)
{
    NetMsg<NETMSG_TALKTO> msg;
    if (!netmsgReadReceived(ctx, msg))
        return;
    // Sender -1 stands for no player slot. Such a line needs an exact party match instead of the
    // relation test: with party 3, it appears just for local players of party 3.
    if (msg.senderSlot == -1) {
        if (localPlayer(ctx.layer).sParty == msg.party)
            chatPrint(ctx.layer, -1, msg.text.text.c_str());
        return;
    }
    showChatLine(ctx.layer, msg.senderSlot, msg.party, msg.text.text.c_str());
}

void runCustom(NetMsgContext& ctx, bool hostFamily)
{
    NetMsg<NETMSG_CUSTOM> msg;
    if (!netmsgReadReceived(ctx, msg))
        return;
    runCustomMessage(ctx.layer, hostFamily, msg.a, msg.b, msg.data.bytes.data(), int32_t(msg.data.bytes.size()));
}

void clientCustom(NetMsgContext& ctx)
{
    runCustom(ctx, false);
}

void clientPing(NetMsgContext& ctx)
{
    sendNow(ctx.layer, NetMsg<NETMSG_REPING>{});
}

void clientSyncNow(NetMsgContext& ctx)
{
    ctx.layer.shell().resetGameClock();
    ctx.layer.session().synchronised = true;
}

void clientSetGameSpeed(NetMsgContext& ctx)
{
    NetMsg<NETMSG_SETGAMESPEED> msg;
    if (!netmsgReadReceived(ctx, msg))
        return;
    ctx.layer.shell().setGameTick(msg.tick);
    ctx.layer.shell().setGameSpeed(msg.speedFactor);
}

void clientPauseGame(NetMsgContext& ctx)
{
    NetMsg<NETMSG_PAUSEGAME> msg;
    if (!netmsgReadReceived(ctx, msg))
        return;
    IGameShell& shell = ctx.layer.shell();
    // The clock is brought up to date on both sides of the tick change, and the pause flag comes
    // last, so the client halts at the host's tick and not at its own.
    shell.updateGameClock();
    shell.setGameTick(msg.tick);
    shell.updateGameClock();
    // The host's pause stops every client's clock at the host's tick, and its resume starts it.
    shell.setPaused(msg.state != 0);
}

void clientForceInterface(NetMsgContext& ctx)
{
    NetMsg<NETMSG_FORCEINTERFACE> msg;
    if (netmsgReadReceived(ctx, msg))
        ctx.layer.shell().setForcedInterface(msg.flag != 0);
}

void clientForceMouse(NetMsgContext& ctx)
{
    NetMsg<NETMSG_FORCEMOUSE> msg;
    if (netmsgReadReceived(ctx, msg))
        ctx.layer.shell().setForcedMouse(msg.flag != 0);
}

void clientInitEnd(NetMsgContext& ctx)
{
    ctx.layer.shell().setLevelInitialising(false);
}

void setLevelEitherSide(NetMsgContext& ctx)
{
    NetMsg<NETMSG_SETLEVEL> msg;
    if (netmsgReadReceived(ctx, msg))
        setLevel(ctx.layer, msg.level);
}

void clientScreenCmd(NetMsgContext& ctx)
{
    NetMsg<NETMSG_SCREENCMD> msg;
    if (!netmsgReadReceived(ctx, msg))
        return;
    // Colour and duration count for command 3 alone; the other commands ignore them, and an
    // unknown command changes nothing.
    switch (msg.command) {
    case 0:
        ScreenFaderSet(ScreenFaderColorFromRgba(0x000000FF));
        break;
    case 1:
        ScreenFaderFadeIn();
        break;
    case 2:
        ScreenFaderFadeOut();
        break;
    case 3:
        ScreenFaderFadeTo(ScreenFaderColorFromRgba(uint32_t(msg.colour)), msg.ms);
        break;
    default:
        break;
    }
}

void clientSetScrollPos(NetMsgContext& ctx)
{
    NetMsg<NETMSG_SETSCROLLPOS> msg;
    if (netmsgReadReceived(ctx, msg))
        ctx.layer.shell().setScrollPos(msg.x, msg.y);
}

// ---- host family ----

void hostSendSinglePlayer(NetMsgContext& ctx)
{
    NetMsg<NETMSG_SENDSINGLEPLAYER> msg;
    if (!netmsgReadReceived(ctx, msg))
        return;
    dbgLog("[_custom] NETMSG_SENDSINGLEPLAYER ...\n");
    _NETPLAYER* player = slotRecord(ctx, msg.slot);
    if (!player)
        return;
    // The whole record is decoded, but just the name and party are taken from it further down.
    // Address, port and the used flag stay as the host set them, so a client cannot change them
    // through this message.
    const _NETPLAYER sent = netPlayerDecode(msg.player.data());
    // A player who names a party no player can play is refused, as a join the host cannot take.
    if (sent.sParty < kFirstPlayerParty || sent.sParty > kLastPlayerParty) {
        ctx.layer.netLog("NETMSG_SENDSINGLEPLAYER of slot %d names party %d: refused\n", int(msg.slot),
                         int(sent.sParty));
        // Refusing comes before the table is sent, so the table that goes out already shows the
        // slot as free.
        css_refuseJoinedPlayer(ctx.layer, msg.slot);
        sendPlayerInfo(ctx.layer);
        return;
    }
    // A new name or party withdraws every earlier readiness, so the player has to report ready
    // again.
    player->bReserved45 = 0;
    player->bReady = 0;
    player->bClientReady = 0;
    player->bInMenu = 0;
    player->name = sent.name;
    player->sParty = sent.sParty;
    sendPlayerInfo(ctx.layer);
}

void hostClientReady(NetMsgContext& ctx)
{
    NetMsg<NETMSG_CLIENTREADY> msg;
    if (!netmsgReadReceived(ctx, msg))
        return;
    if (_NETPLAYER* player = slotRecord(ctx, msg.slot))
        player->bClientReady = 1;
}

// Stores the state and passes the same message on, which lets clientPlayerReady set the flag in
// each client's table without a full table transfer.
void hostPlayerReady(NetMsgContext& ctx)
{
    NetMsg<NETMSG_PLAYERREADY> msg;
    if (!netmsgReadReceived(ctx, msg))
        return;
    _NETPLAYER* player = slotRecord(ctx, msg.slot);
    if (!player)
        return;
    player->bReady = msg.ready != 0;
    sendNow(ctx.layer, msg);
    progress(ctx, msg.ready ? "Player '%s' is ready...\n" : "Player '%s' is not ready...\n", player->name.c_str());
}

// Passes the request through a chain of checks, each of which ends it: the map must be in the
// level list, lie inside the game folder, meet no running game with other players, and find enough
// players present. Only then does the host post its own start and tell the clients.
void hostRequestStartSession(NetMsgContext& ctx)
{
    NetMsg<NETMSG_REQUESTSTARTSESSION> msg;
    if (!netmsgReadReceived(ctx, msg))
        return;
    const char* mapFile = msg.mapFileName.c_str();
    IGameShell& shell = ctx.layer.shell();
    int32_t level = -1;
    // The comparison is exact, including case, and the loop ends at the first hit: in a list of a,
    // b, b a request for b gives level 1. No hit leaves -1.
    for (int32_t i = 0; i < shell.levelCount() && level < 0; ++i)
        if (std::string(shell.levelName(i)) == mapFile)
            level = i;
    if (level < 0) {
        dbgLog("[netmsg] start of map '%s' requested, which is not in the level list: refused\n", mapFile);
        return;
    }
    if (!mapInsideGameFolder(ctx, mapFile))
        return;
    // A game under way is never restarted for a joiner: the joiner waits in the lobby for the next
    // start.
    if (sessionGameRunsWithOthers(ctx.layer, ctx.senderSlot)) {
        NetMsg<NETMSG_SESSIONINGAME> answer;
        answer.slot = ctx.senderSlot;
        // Names the map being played; when the shell has no current map name, the requested one
        // stands in.
        answer.mapName.set(shell.currentMapName()[0] ? shell.currentMapName() : mapFile);
        sendNow(ctx.layer, answer);
        progress(ctx, "Player '%s' waits in the lobby: a game is under way...\n", playerName(ctx, ctx.senderSlot));
        return;
    }
    int32_t present = 0;
    int32_t wanted = 0;
    if (sessionStartWaitsForPlayers(ctx.layer, ctx.senderSlot, present, wanted)) {
        char line[160];
        // The map name is limited to 64 characters so that the line fits: 52 fixed characters, 64
        // for the name and at most 11 for each number make 138 of the 160 bytes.
        std::snprintf(line, sizeof line, "Start of '%.64s' waits for %d players (%d in the session)...\n", mapFile,
                      int(wanted), int(present));
        // The finished line is passed as an argument and not as the format, so a percent sign in a
        // map name stays plain text.
        progress(ctx, "%s", line);
        dbgLog("%s", line);
        return;
    }
    progress(ctx, "Start session '%s' has been requested...\n", mapFile);
    // The request names only the map file; the level list's entry stands for the map name too.
    shell.postStartGame(mapFile, mapFile);
    NetMsg<NETMSG_STARTSESSION> answer;
    answer.mapFileName.set(mapFile);
    answer.mapName.set(mapFile);
    sendNow(ctx.layer, answer);
}

// Announces the departure and sends the table as it stands; the slot itself is not changed here.
// The leaving player may have been the one holding the pause, hence the resume check at the end.
void hostLeaveSession(NetMsgContext& ctx)
{
    NetMsg<NETMSG_LEAVESESSION> msg;
    if (!netmsgReadReceived(ctx, msg))
        return;
    dbgLog("[_custom] NETMSG_LEAVESESSION - %d(%s)\n", msg.slot, playerName(ctx, msg.slot));
    progress(ctx, "Player '%s' has left the session...\n", playerName(ctx, msg.slot));
    sendPlayerInfo(ctx.layer);
    ctx.layer.shell().resumeIfNoPlayerPaused();
}

void hostRequestSessionName(NetMsgContext& ctx)
{
    NetMsg<NETMSG_SETSESSIONNAME> answer;
    answer.sessionName = ctx.layer.session().sessionName;
    sendNow(ctx.layer, answer);
}

void hostTalkTo(NetMsgContext& ctx)
{
    NetMsg<NETMSG_TALKTO> msg;
    if (!netmsgReadReceived(ctx, msg))
        return;
    // A line addresses everybody (-1) or one of the parties 0 to 8; any other is dropped unsent.
    if (msg.party < -1 || msg.party > 8) {
        ctx.layer.netLog("%s from slot %d ignored: value %d out of range\n", "NETMSG_TALKTO", ctx.senderSlot, msg.party);
        return;
    }
    showChatLine(ctx.layer, msg.senderSlot, msg.party, msg.text.text.c_str());
    // Re-sent unchanged: the bytes as received (the sender's slot already written in).
    CNetMsgLayer& layer = ctx.layer;
    // The length must be set before the message is begun. The message id is given to begin, so
    // copying starts behind the first two received bytes: a 40-byte message declares 40 and
    // appends 38.
    layer.setLength(kS, int16_t(ctx.length));
    if (!layer.begin(kS, NETMSG_TALKTO))
        return;
    layer.putBytes(kS, ctx.msg + 2, ctx.length - 2);
}

void hostSetInputMode(NetMsgContext& ctx)
{
    NetMsg<NETMSG_SETINPUTMODE> msg;
    if (!netmsgReadReceived(ctx, msg))
        return;
    if (_NETPLAYER* player = slotRecord(ctx, msg.slot))
        setPartyInputMode(ctx.layer, *player, msg.mode);
}

void hostCustom(NetMsgContext& ctx)
{
    runCustom(ctx, true);
}

void hostReping(NetMsgContext& ctx)
{
    ++ctx.layer.session().pingAnswers;
}

void hostSetGameSpeed(NetMsgContext& ctx)
{
    NetMsg<NETMSG_SETGAMESPEED> msg;
    // Here the factor is a direction and not a speed: exactly 1.0 steps up by one, any other value
    // such as 0.5 or 2.0 steps down by one. The tick in the message is ignored; the clients'
    // receiver uses both fields as real values.
    if (netmsgReadReceived(ctx, msg))
        ctx.layer.shell().stepGameSpeed(msg.speedFactor == 1.0f ? 1 : -1);
}

void hostPauseGame(NetMsgContext& ctx)
{
    NetMsg<NETMSG_PAUSEGAME> msg;
    if (!netmsgReadReceived(ctx, msg))
        return;
    IGameShell& shell = ctx.layer.shell();
    NetMsg<NETMSG_PAUSEGAME> answer;
    // The answer carries the host's own slot and tick, not those of the player who asked, and the
    // tick is read before the pause state changes. clientPauseGame sets its clock from this tick.
    answer.slot = ctx.layer.session().localSlot;
    answer.state = msg.state;
    answer.tick = shell.gameTick();
    netmsgWrite(ctx.layer, kI, answer);
    shell.setPaused(msg.state != 0);
}

void hostSetInMenu(NetMsgContext& ctx)
{
    NetMsg<NETMSG_SETINMENU> msg;
    if (!netmsgReadReceived(ctx, msg))
        return;
    _NETPLAYER* player = slotRecord(ctx, msg.slot);
    if (!player)
        return;
    player->bInMenu = msg.inMenu != 0;
    progress(ctx, msg.inMenu ? "Player '%s' is a lamer, and configures in-game...\n"
                             : "Player '%s' has finally left the menu...\n",
             player->name.c_str());
    // A player who closes the menu may have been the last one holding the game paused, so the
    // check follows the update of bInMenu.
    ctx.layer.shell().resumeIfNoPlayerPaused();
}

void hostRequestLevel(NetMsgContext& ctx)
{
    NetMsg<NETMSG_SETLEVEL> answer;
    answer.level = ctx.layer.session().levelIndex;
    sendNow(ctx.layer, answer);
}

}  // namespace

void sendPlayerInfo(CNetMsgLayer& layer)
{
    NetMsg<NETMSG_PLAYERINFO> msg;
    netPlayerTableEncode(layer.session().players, msg.players.data());
    sendNow(layer, msg);
}

// Hands the bytes to the script as a serial buffer, which the generated code refers to by its
// value. The buffer is a local object, so it must stay alive until runCustomScript returns.
// Without a game script the message is dropped before anything is allocated.
void runCustomMessage(CNetMsgLayer& layer, bool hostFamily, int16_t a, int16_t b, const uint8_t* data, int32_t n)
{
    IGameShell& shell = layer.shell();
    if (!shell.gameScript())
        return;
    CScriptVarSerialbuffer buffer;
    // An empty message still gets a one-byte buffer, so the script receives a valid buffer in that
    // case too.
    buffer.alloc(n > 0 ? n : 1);
    if (n > 0)
        buffer.getBuffer()->writeBlock(data, n);
    // Writing moves the position to the end of the data; going back to 0 lets the script read from
    // the first byte.
    buffer.getBuffer()->seek(0);
    char code[160];
    std::snprintf(code, sizeof code, "serialbuffer sb; sb = %d; net_process (sb, %d, %d); ", buffer.getValue(), a, b);
    if (!shell.runCustomScript(hostFamily, code))
        dbgLog("[netmsg] custom message script failed: %s\n", code);
}

// Applies a level choice on either side. Host and client both store the index, load the level's
// objects and move the local player off a disabled party; only a host then sends the choice on. A
// client receiving it therefore never echoes it back.
void setLevel(CNetMsgLayer& layer, int32_t index)
{
    IGameShell& shell = layer.shell();
    // The index can come from a peer, so it is checked before levelName or the session state sees
    // it. With 5 levels, 0 to 4 pass.
    if (index < 0 || index >= shell.levelCount()) {
        dbgLog("[netmsg] level %d is not in the level list (%d levels): ignored\n", index, shell.levelCount());
        return;
    }
    const char* name = shell.levelName(index);
    NetSessionState& session = layer.session();
    session.levelIndex = index;
    shell.setCurrentLevel(index);
    if (shell.isDedicatedServer()) {
        char line[256];
        std::snprintf(line, sizeof line, "Level set to '%s'...\n", name);
        shell.progressPrint(line);
    }
    shell.loadLevelObjects(name);
    char value[16];
    std::snprintf(value, sizeof value, "%ld", long(index));
    platform::iniWriteString(std::string(shell.gameFolder()) + "/" + "Brimel.ini", "MultiplayerLevels", "CurrLevel",
                             value);

    _NETPLAYER& local = localPlayer(layer);
    // The party check follows the loading of the level's objects. If the current party is
    // disabled, the lowest enabled one from 1 to 8 replaces it: with 1 and 3 disabled, a player of
    // party 3 moves to 2. If none is enabled, the party stays as it was.
    if (!shell.isPartyEnabled(local.sParty)) {
        for (int16_t party = 1; party <= 8; ++party) {
            if (!shell.isPartyEnabled(party))
                continue;
            local.sParty = party;
            // A host owns the table and sends all of it. A client sends its own record as a
            // request, which hostSendSinglePlayer checks before the new party reaches the other
            // players.
            if (session.host) {
                sendPlayerInfo(layer);
            } else {
                NetMsg<NETMSG_SENDSINGLEPLAYER> single;
                single.slot = session.localSlot;
                netPlayerEncode(local, single.player.data());
                sendNow(layer, single);
            }
            break;
        }
    }
    if (session.host) {
        NetMsg<NETMSG_SETLEVEL> msg;
        msg.level = index;
        sendNow(layer, msg);
    }
}

// Binds each message to its receiver per family. Several ids appear in both families with
// different receivers, because a client's message is a request and the host's is the result;
// NETMSG_SETLEVEL shares one receiver, which tells the sides apart by session.host. A new message
// needs its entry under the family that receives it.
void installSessionMessages(CNetMsgLayer& layer)
{
    CNetMsgDispatcher& d = layer.dispatcher();
    const NetFamily c = NetFamily::Client;
    const NetFamily h = NetFamily::Host;
    d.setAction(c, NETMSG_PLAYERINFO, &clientPlayerInfo);
    d.setAction(c, NETMSG_REQUESTPROCESSED, &clientRequestProcessed);
    d.setAction(c, NETMSG_STARTLEVEL, &clientStartLevel);
    d.setAction(c, NETMSG_REQUESTREADY, &clientRequestReady);
    d.setAction(c, NETMSG_STARTSESSION, &clientStartSession);
    d.setAction(c, NETMSG_PLAYERREADY, &clientPlayerReady);
    d.setAction(c, NETMSG_KILLSESSION, &clientKillSession);
    d.setAction(c, NETMSG_SETSESSIONNAME, &clientSetSessionName);
    d.setAction(c, NETMSG_TALKTO, &clientTalkTo);
    d.setAction(c, NETMSG_CUSTOM, &clientCustom);
    d.setAction(c, NETMSG_PING, &clientPing);
    d.setAction(c, NETMSG_SYNCNOW, &clientSyncNow);
    d.setAction(c, NETMSG_SETGAMESPEED, &clientSetGameSpeed);
    d.setAction(c, NETMSG_PAUSEGAME, &clientPauseGame);
    d.setAction(c, NETMSG_FORCEINTERFACE, &clientForceInterface);
    d.setAction(c, NETMSG_FORCEMOUSE, &clientForceMouse);
    d.setAction(c, NETMSG_INITEND, &clientInitEnd);
    d.setAction(c, NETMSG_SETLEVEL, &setLevelEitherSide);
    d.setAction(c, NETMSG_SCREENCMD, &clientScreenCmd);
    d.setAction(c, NETMSG_SETSCROLLPOS, &clientSetScrollPos);

    d.setAction(h, NETMSG_SENDSINGLEPLAYER, &hostSendSinglePlayer);
    d.setAction(h, NETMSG_CLIENTREADY, &hostClientReady);
    d.setAction(h, NETMSG_PLAYERREADY, &hostPlayerReady);
    d.setAction(h, NETMSG_REQUESTSTARTSESSION, &hostRequestStartSession);
    d.setAction(h, NETMSG_LEAVESESSION, &hostLeaveSession);
    d.setAction(h, NETMSG_REQUESTSESSIONNAME, &hostRequestSessionName);
    d.setAction(h, NETMSG_TALKTO, &hostTalkTo);
    d.setAction(h, NETMSG_SETINPUTMODE, &hostSetInputMode);
    d.setAction(h, NETMSG_CUSTOM, &hostCustom);
    d.setAction(h, NETMSG_REPING, &hostReping);
    d.setAction(h, NETMSG_SETGAMESPEED, &hostSetGameSpeed);
    d.setAction(h, NETMSG_PAUSEGAME, &hostPauseGame);
    d.setAction(h, NETMSG_SETINMENU, &hostSetInMenu);
    d.setAction(h, NETMSG_SETLEVEL, &setLevelEitherSide);
    d.setAction(h, NETMSG_REQUESTLEVEL, &hostRequestLevel);
    installSessionChecks(layer);
}

}  // namespace zq
