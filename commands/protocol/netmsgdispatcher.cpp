// The dispatcher's loop over a package, the object prefix, the object map and the binding of client
// messages to the slot that sent them.
#include "commands/protocol/netmsgdispatcher.h"

#include "commands/gameshell.h"
#include "commands/protocol/netmsgcatalogue.h"
#include "commands/protocol/netmsgids.h"
#include "commands/protocol/netmsglayer.h"
#include "commands/protocol/netmsgrefusal.h"
#include "commands/protocol/netmsgsessioncheck.h"
#include "objects/world/mainpool.h"
#include "zqgen_lib/io/littleendian.h"

#include <unordered_map>

namespace zq {

namespace {

// Client messages whose i16 at offset 2 is the sender's own slot.
bool carriesSenderSlot(uint16_t opcode)
{
    // Each opcode listed here has its slot field compared with the sender in acceptFromClient. An
    // opcode left off the list passes without that comparison.
    switch (opcode) {
    case NETMSG_SENDSINGLEPLAYER:
    case NETMSG_CLIENTREADY:
    case NETMSG_PLAYERREADY:
    case NETMSG_LEAVESESSION:
    case NETMSG_SETINPUTMODE:
    case NETMSG_PAUSEGAME:
    case NETMSG_SETINMENU:
    case NETMSG_DESYNCREPORT:
        return true;
    default:
        return false;
    }
}

// Requests of the developer keys: the speed keys, creating and destroying objects, and what a
// party sees.
bool isDeveloperRequest(uint16_t opcode)
{
    return opcode == NETMSG_SETGAMESPEED || opcode == NETMSG_ADDOBJECT || opcode == NETMSG_DESTROYOBJECT ||
           opcode == NETMSG_SETVISIBLEFORPARTY;
}

// The host's rules for a message a client sent: slot fields must name the sender, chat and custom
// messages get the sender's slot written in, the level is only set by the host, and developer
// requests need the host's permission. False skips the message.
bool acceptFromClient(CNetMsgLayer& layer, NetMsgContext& ctx, uint16_t opcode)
{
    // The slot is overwritten instead of compared, so a wrong value in these two messages causes
    // no refusal. The write goes into the package's own bytes, and the action then reads the
    // corrected slot.
    if (opcode == NETMSG_TALKTO || opcode == NETMSG_CUSTOM) {
        putLE16(ctx.msg + 2, uint16_t(ctx.senderSlot));
        return true;
    }
    if (carriesSenderSlot(opcode)) {
        // The field is read as signed to match senderSlot: the bytes FF FF give -1, which cannot
        // equal a client's slot because runMessage calls this for slots from 0 up.
        const int16_t slot = int16_t(getLE16(ctx.msg + 2));
        if (slot == ctx.senderSlot)
            return true;
        layer.netLog("netmsg 0x%04X from slot %d names slot %d: skipped\n", opcode, ctx.senderSlot, slot);
        if (layer.shell().isDedicatedServer())
            netmsgRefuse(layer, ctx.senderSlot, opcode, "not the sender's slot");
        return false;
    }
    if (opcode == NETMSG_SETLEVEL) {
        // A dedicated server's console takes at most one refusal line per slot and second.
        if (layer.shell().isDedicatedServer())
            netmsgRefuse(layer, ctx.senderSlot, opcode, "clients ask with NETMSG_REQUESTLEVEL");
        else
            layer.netLog("NETMSG_SETLEVEL from slot %d ignored: clients ask with NETMSG_REQUESTLEVEL\n", ctx.senderSlot);
        return false;
    }
    if (isDeveloperRequest(opcode) && !layer.shell().clientDebugRequests()) {
        if (layer.shell().isDedicatedServer())
            netmsgRefuse(layer, ctx.senderSlot, opcode, "clientDebugRequests is 0");
        else
            layer.netLog("%s from slot %d ignored: clientDebugRequests is 0\n", netmsgName(opcode), ctx.senderSlot);
        return false;
    }
    return true;
}

// The address is just compared here, not followed. One layer at a time can hold the lobby mark,
// and null means that none does.
const void* g_lobbyLayer = nullptr;
bool g_lobbyAwaitsWorld = false;  // the host's start came: its new world ends the lobby

}  // namespace

void netmsgSetLobbyOnly(const void* layer)
{
    g_lobbyLayer = layer;
    g_lobbyAwaitsWorld = false;
}

void netmsgAwaitNewWorld(const void* layer)
{
    g_lobbyLayer = layer;
    g_lobbyAwaitsWorld = layer != nullptr;
}

void netmsgLeaveLobby(const void* layer)
{
    // A layer that does not hold the mark leaves it alone, so one layer's exit cannot end
    // another's lobby.
    if (g_lobbyLayer != layer)
        return;
    g_lobbyLayer = nullptr;
    g_lobbyAwaitsWorld = false;
}

bool netmsgLobbyOnly(const void* layer)
{
    // The null test matters because g_lobbyLayer is null outside a lobby, and a null layer would
    // otherwise compare equal and answer true.
    return layer && g_lobbyLayer == layer;
}

namespace {

// What one layer remembers about stopping inside a package. stoppedAt counts from the pointer
// given to execute, while headResume counts from the start of the queued head package;
// executePackage converts one into the other.
struct LayerSteps {
    bool fromHost = false;
    bool stopRequested = false;
    int32_t stoppedAt = 0;
    int32_t headResume = 0;
};
// Keyed by the layer's address, so an entry stays until netmsgForgetSteps erases it, and a new
// layer at the same address would find it. That is why the layer's constructor forgets its steps.
std::unordered_map<const void*, LayerSteps> g_layerSteps;

LayerSteps& stepsOf(const void* layer)
{
    // Indexing creates a default entry for an unknown layer, which suits the setters. The readers
    // use find instead, so that a mere question adds nothing to the map.
    return g_layerSteps[layer];
}

}  // namespace

void netmsgSetStepsFromHost(const void* layer, bool on)
{
    stepsOf(layer).fromHost = on;
}

bool netmsgStepsFromHost(const void* layer)
{
    const auto found = g_layerSteps.find(layer);
    return found != g_layerSteps.end() && found->second.fromHost;
}

void netmsgStopAfterMessage(const void* layer)
{
    // This just leaves a mark. execute looks at it once the running message's action has returned,
    // so that message is completed and the ones behind it wait.
    stepsOf(layer).stopRequested = true;
}

int32_t netmsgHeadResumeOffset(const void* layer)
{
    const auto found = g_layerSteps.find(layer);
    return found != g_layerSteps.end() ? found->second.headResume : 0;
}

bool netmsgTakeStopRequest(const void* layer)
{
    const auto found = g_layerSteps.find(layer);
    if (found == g_layerSteps.end() || !found->second.stopRequested)
        return false;
    // Taking the request clears it, so one request stops one package once; left set, it would stop
    // again after the next message.
    found->second.stopRequested = false;
    return true;
}

void netmsgSetStoppedAt(const void* layer, int32_t offset)
{
    stepsOf(layer).stoppedAt = offset;
}

int32_t netmsgTakeStoppedAt(const void* layer)
{
    const auto found = g_layerSteps.find(layer);
    if (found == g_layerSteps.end())
        return 0;
    // Reading empties the value, so an offset from one run cannot be mistaken for the result of
    // the next. 0 means that the package did not stop.
    const int32_t offset = found->second.stoppedAt;
    found->second.stoppedAt = 0;
    return offset;
}

void netmsgSetHeadResumeOffset(const void* layer, int32_t offset)
{
    stepsOf(layer).headResume = offset;
}

void netmsgForgetSteps(const void* layer, bool keepStepsFromHost)
{
    const auto found = g_layerSteps.find(layer);
    if (found == g_layerSteps.end())
        return;
    // The mode of following the host's steps survives, but a pending stop and both offsets go,
    // since they belong to a package that is no longer queued.
    if (keepStepsFromHost && found->second.fromHost)
        found->second = LayerSteps{true, false, 0, 0};
    else
        g_layerSteps.erase(found);
}

bool netmsgRunsInLobby(uint16_t opcode)
{
    return opcode < NETMSG_PACKAGEBEGIN || opcode == NETMSG_SETLEVEL || opcode == NETMSG_PACKAGEEND;
}

bool netmsgIsHostRequest(uint16_t opcode)
{
    // Both ranges include their ends: 162 and 200 answer true, 163 and 199 answer false.
    return (opcode >= 3 && opcode <= 162) || (opcode >= 200 && opcode <= 278);
}

CNetMsgDispatcher::CNetMsgDispatcher()
    : m_lookup([](int32_t objnr) { return getMainPoolObject(objnr); })
{
    // The map's own initialiser leaves zeros, and 0 counts as a valid client object number here.
    // Filling with -1 makes each entry read as unmapped.
    m_map.fill(-1);
}

void CNetMsgDispatcher::setAction(NetFamily family, uint16_t opcode, NetMsgAction action)
{
    // The table holds opcodes 0 to 2047 per family. The check keeps larger values, such as object
    // prefixes with their high bit set, from indexing past its end.
    if (opcode >= kActionOpcodes)
        return;
    m_actions[int32_t(family)][opcode] = action;
}

NetMsgAction CNetMsgDispatcher::action(NetFamily family, uint16_t opcode) const
{
    if (opcode >= kActionOpcodes)
        return nullptr;
    return m_actions[int32_t(family)][opcode];
}

_OBJECT* CNetMsgDispatcher::objectByNumber(int32_t objnr) const
{
    // An empty lookup can be set from outside, and calling an empty std::function throws, so it is
    // tested first.
    return m_lookup ? m_lookup(objnr) : nullptr;
}

void CNetMsgDispatcher::mapObject(int32_t hostObjNr, int16_t clientObjNr)
{
    if (hostObjNr < 0 || hostObjNr >= kObjectMapSize)
        return;
    m_map[hostObjNr] = clientObjNr;
}

int16_t CNetMsgDispatcher::mappedObject(int32_t hostObjNr) const
{
    if (hostObjNr < 0 || hostObjNr >= kObjectMapSize)
        return -1;
    return m_map[hostObjNr];
}

_OBJECT* CNetMsgDispatcher::resolveHostObject(CNetMsgLayer& layer, int32_t hostObjNr) const
{
    const int16_t clientObjNr = mappedObject(hostObjNr);
    // Two cases end in null with the same log line: a host number without a mapping, and a mapping
    // whose object the lookup does not find.
    _OBJECT* object = clientObjNr >= 0 ? objectByNumber(clientObjNr) : nullptr;
    if (!object)
        layer.netLog("hostobjnr %d invalid...\n", hostObjNr);
    return object;
}

void CNetMsgDispatcher::reset()
{
    m_map.fill(-1);
    forgetCurrentObjects();
}

_OBJECT* CNetMsgDispatcher::currentObject(bool scheduled) const
{
    // The object is worked out anew at each call through the map and the lookup, so a mapping made
    // after the prefix still takes effect. A host number of -1 falls out at mappedObject's range
    // check.
    const int16_t host = currentHostObject(scheduled);
    const int16_t client = mappedObject(host);
    return client >= 0 ? objectByNumber(client) : nullptr;
}

void CNetMsgDispatcher::selectFromPrefix(CNetMsgLayer& layer, uint16_t opcode, bool scheduled)
{
    // The low 15 bits are the object number: 0x8005 selects 5. They reach 32767 while the map ends
    // at 8191, so 0xA000, number 8192, is turned away below.
    const int32_t hostObjNr = opcode & 0x7FFF;
    if (hostObjNr >= kObjectMapSize) {
        setCurrentHostObject(scheduled, -1);
        layer.netLog("hostobjnr %d invalid...\n", hostObjNr);
        return;
    }
    // The number is kept even if nothing is mapped to it yet. Until a mapping arrives, client
    // actions of this stream see a null object.
    setCurrentHostObject(scheduled, int16_t(hostObjNr));
    if (m_map[hostObjNr] == -1)
        layer.netLog("hostobjnr %d invalid...\n", hostObjNr);
}

void CNetMsgDispatcher::runMessage(CNetMsgLayer& layer, NetMsgContext& ctx, uint16_t opcode)
{
    const NetSessionState& session = layer.session();
    if (session.host && netmsgIsHostRequest(opcode)) {
        // A slot of -1 is the host's own package, which skips the client rules. Host actions run
        // with ctx.object still null, as it is filled in further down for the client family.
        const bool fromClient = ctx.senderSlot >= 0;
        if (!fromClient || acceptFromClient(layer, ctx, opcode)) {
            if (NetMsgAction act = action(NetFamily::Host, opcode))
                act(ctx);
        }
    }
    if (!session.client)
        return;
    // A side that also hosts is exempt from the lobby filter. On a plain client the filter stands
    // before the prefix handling, so prefixes are subject to it as well.
    if (g_lobbyLayer == &layer && !session.host && !netmsgRunsInLobby(opcode)) {
        if (!g_lobbyAwaitsWorld || opcode != NETMSG_DELETEALLOBJECTS)
            return;
        // The host's new world begins here: what it sent before (its last level's messages, still
        // queued behind under their later stamps) is not this game's.
        netmsgLeaveLobby(&layer);
        // This sets a mark; processQueue removes the old packages once the current one has
        // finished. Control then falls through, so the message that opened the new world runs too.
        layer.dropQueuedBeforeCurrent();
    }
    if (netmsgIsObjectPrefix(opcode)) {
        selectFromPrefix(layer, opcode, ctx.scheduled);
        return;
    }
    if (NetMsgAction act = action(NetFamily::Client, opcode)) {
        ctx.object = currentObject(ctx.scheduled);
        act(ctx);
    }
}

void CNetMsgDispatcher::execute(CNetMsgLayer& layer, uint8_t* package, int32_t length, int16_t senderSlot,
                                bool scheduled)
{
    const bool client = layer.session().client;
    m_receiving = client;
    const char* prefix = scheduled ? "r   " : "ri   ";
    int32_t pos = kNetMsgHeaderSize;
    while (pos < length) {
        uint8_t* msg = package + pos;
        const int32_t msgLength = netmsgMessageLength(msg, length - pos);
        if (msgLength < 0)
            break;  // the parser admits only whole messages; this is a guard
        const uint16_t opcode = getLE16(msg);
        // The line is written before the message runs, so it shows the bytes as they came, ahead
        // of any slot that acceptFromClient writes in.
        if (layer.netLogOn()) {
            layer.netLog("%s", prefix);
            layer.dump(msg, msgLength);
        }
        if (opcode == NETMSG_PACKAGEEND)
            break;
        NetMsgContext ctx{layer, msg, msgLength, senderSlot, scheduled, nullptr};
        runMessage(layer, ctx, opcode);
        pos += msgLength;
        // A frame step stops the package here: the layer goes on after it at its next call.
        if (netmsgTakeStopRequest(&layer)) {
            // pos already points at the next message. If that is PACKAGEEND, the next call runs no
            // action, reports no stop, and the layer can then remove the package.
            netmsgSetStoppedAt(&layer, pos);
            break;
        }
    }
    m_receiving = false;
}

}  // namespace zq
