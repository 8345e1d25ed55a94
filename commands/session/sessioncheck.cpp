// The session's checks: desync reports, the answer to a start request while a game runs, and the
// state hashes the host sends at every so many ticks.
#include "commands/session/sessioncheck.h"

#include "behaviour/economy/resnetworks.h"
#include "commands/gameshell.h"
#include "commands/protocol/netmsgcodec.h"
#include "commands/protocol/netmsglayer.h"
#include "commands/protocol/netmsgsessioncheck.h"
#include "commands/session/sharedstate.h"
#include "map/savegame/objectchunks.h"
#include "map/savegame/savegame.h"
#include "objects/world/objectworld.h"
#include "zqgen_lib/diagnostics/dbglog.h"

#include <algorithm>
#include <cinttypes>
#include <cstddef>
#include <cstdio>
#include <vector>

namespace zq {

namespace {

constexpr int32_t kTickMs = 40;
constexpr uint32_t kFnvSeed = 2166136261u;
constexpr uint32_t kFnvPrime = 16777619u;

SessionCheckHooks g_hooks;
bool g_desynced = false;
int32_t g_desyncCount = 0;
int32_t g_hashEvery = 250;
int32_t g_lastHashPeriod = -1;
bool g_hashDumps = false;

uint32_t mix(uint32_t hash, int32_t value)
{
    for (int32_t shift = 0; shift < 32; shift += 8) {
        hash ^= uint32_t(value >> shift) & 0xFFu;
        hash *= kFnvPrime;
    }
    return hash;
}

void notice(CNetMsgLayer& layer, const char* text)
{
    dbgLog("%s", text);
    layer.netLog("%s", text);
    if (g_hooks.notice)
        g_hooks.notice(text);
}

bool levelRunning()
{
    return g_hooks.levelRunning && g_hooks.levelRunning();
}

// The state's blocks with the hash of each ("[hash] blocks <side> <tick> [name]=<hash> ..."), so
// that two sides that differ show in which block.
void logBlockHashes(const char* side, int32_t tick)
{
    std::string line = std::string("[hash] blocks ") + side + " " + std::to_string(tick);
    char hex[24];
    for (const StateBlock& block : sm_stateBlocks()) {
        std::snprintf(hex, sizeof hex, "%016" PRIx64, sm_hashBytes(kStateHashSeed, block.bytes.data(), block.bytes.size()));
        line += " " + block.name + "=" + hex;
    }
    dbgLog("%s\n", line.c_str());
}

// The shared state as lines ("[shared] <side> <tick> <line>"), for a diff of the host's and a
// client's log where their shared hashes differ.
void logSharedState(const char* side, int32_t tick, bool host)
{
    const std::string shared = sharedStateText(host);
    for (size_t from = 0, end = 0; from < shared.size(); from = end + 1) {
        end = shared.find('\n', from);
        if (end == std::string::npos)
            end = shared.size();
        dbgLog("[shared] %s %d %s\n", side, int(tick), shared.substr(from, end - from).c_str());
    }
}

// With the dumps on: every block but the objects' in hexadecimal (rows of 32 bytes named by their
// offset, rows of zeros left out), then the objects as text, each line headed "[dump] <side> <tick>",
// for a diff of the host's and a client's log.
void logStateDump(const char* side, int32_t tick)
{
    if (!g_hashDumps)
        return;
    const std::string head = std::string("[dump] ") + side + " " + std::to_string(tick) + " ";
    for (const StateBlock& block : sm_stateBlocks()) {
        if (block.name == "[chunks]")
            continue;
        for (size_t at = 0; at < block.bytes.size(); at += 32) {
            // A row of zeros is left out (the grids are mostly empty): the dump stays small enough
            // for a host to write while its players wait for its answers.
            const auto row = block.bytes.begin() + std::ptrdiff_t(at);
            const auto rowEnd = block.bytes.begin() + std::ptrdiff_t(std::min(block.bytes.size(), at + 32));
            if (std::all_of(row, rowEnd, [](uint8_t byte) { return byte == 0; }))
                continue;
            std::string line = head + block.name + " " + std::to_string(at) + ":";
            char byte[4];
            for (size_t i = at; i < std::min(block.bytes.size(), at + 32); ++i) {
                std::snprintf(byte, sizeof byte, " %02x", block.bytes[i]);
                line += byte;
            }
            dbgLog("%s\n", line.c_str());
        }
    }
    const std::string objects = sm_dumpObjectWorld();
    size_t from = 0;
    while (from < objects.size()) {
        size_t end = objects.find('\n', from);
        if (end == std::string::npos)
            end = objects.size();
        dbgLog("%s%s\n", head.c_str(), objects.substr(from, end - from).c_str());
        from = end + 1;
    }
}

// ---- host family ----

void hostDesyncReport(NetMsgContext& ctx)
{
    NetMsg<NETMSG_DESYNCREPORT> msg;
    if (!netmsgReadReceived(ctx, msg))
        return;
    const NetSessionState& session = ctx.layer.session();
    const char* name = netPlayerSlotValid(msg.slot) ? session.players[size_t(msg.slot)].name.c_str() : "";
    char line[256];
    std::snprintf(line, sizeof line, "[E] player '%s' (slot %d) lost the host's world at its tick %d: %s\n", name,
                  int(msg.slot), int(msg.tick), msg.text.c_str());
    notice(ctx.layer, line);
}

// ---- client family ----

void clientSessionInGame(NetMsgContext& ctx)
{
    NetMsg<NETMSG_SESSIONINGAME> msg;
    if (!netmsgReadReceived(ctx, msg) || msg.slot != ctx.layer.session().localSlot)
        return;
    netmsgSetLobbyOnly(&ctx.layer);
    char line[160];
    std::snprintf(line, sizeof line, "The session is in a game ('%s'): waiting in the lobby for the next start\n",
                  msg.mapName.c_str());
    notice(ctx.layer, line);
}

void clientStateHash(NetMsgContext& ctx)
{
    NetMsg<NETMSG_STATEHASH> msg;
    if (!netmsgReadReceived(ctx, msg) || !levelRunning())
        return;
    const uint32_t networks = resNetworksTableHash();
    const uint64_t shared = sharedStateHash(false);
    // The message's state is the host's shared state; the whole state is logged for the blocks.
    const uint64_t hostShared = uint64_t(uint32_t(msg.stateLow)) | (uint64_t(uint32_t(msg.stateHigh)) << 32);
    const bool netsEqual = networks == uint32_t(msg.networks);
    dbgLog("[hash] client tick %d (own %d) shared %016" PRIx64 " nets %08x host shared %016" PRIx64
           " nets %08x: networks %s, shared state %s (whole state %016" PRIx64 ")\n",
           int(msg.tick), int(sessionLevelTick(ctx.layer)), shared, unsigned(networks), hostShared,
           unsigned(uint32_t(msg.networks)), netsEqual ? "equal" : "DIFFER", shared == hostShared ? "equal" : "DIFFERS",
           sm_stateHash());
    // A differing table is logged for the comparison; the client leaves only when a message of the
    // host's cannot be applied.
    if (!netsEqual)
        dbgLog("[hash] the client's resource networks at the host's tick %d:\n%s", int(msg.tick),
               resNetworksTableText().c_str());
    if (shared != hostShared)
        logSharedState("client", msg.tick, false);
    logBlockHashes("client", msg.tick);
    logStateDump("client", msg.tick);
}

// The host's frame step: the client's clock takes it and its frame runs the tick before the rest of
// the host's messages. A client waiting in the lobby, or not stepped by the host, has no part in it.
void clientFrameStep(NetMsgContext& ctx)
{
    NetMsg<NETMSG_FRAMESTEP> msg;
    if (!netmsgReadReceived(ctx, msg) || !netmsgStepsFromHost(&ctx.layer) || netmsgLobbyOnly(&ctx.layer))
        return;
    const int32_t clock = msg.clock;
    const int32_t frameMs = msg.frameMs;
    if (g_hooks.frameStep)
        g_hooks.frameStep(clock, frameMs);
    netmsgStopAfterMessage(&ctx.layer);
}

}  // namespace

void setSessionCheckHooks(SessionCheckHooks hooks)
{
    g_hooks = std::move(hooks);
}

void installSessionChecks(CNetMsgLayer& layer)
{
    CNetMsgDispatcher& d = layer.dispatcher();
    d.setAction(NetFamily::Host, NETMSG_DESYNCREPORT, &hostDesyncReport);
    d.setAction(NetFamily::Client, NETMSG_SESSIONINGAME, &clientSessionInGame);
    d.setAction(NetFamily::Client, NETMSG_STATEHASH, &clientStateHash);
    d.setAction(NetFamily::Client, NETMSG_FRAMESTEP, &clientFrameStep);
}

int32_t sessionLevelTick(const CNetMsgLayer& layer)
{
    return layer.shell().gameTick() / kTickMs;
}

void reportSessionDesync(CNetMsgLayer& layer, const char* what)
{
    ++g_desyncCount;
    if (g_desynced)
        return;
    g_desynced = true;
    const NetSessionState& session = layer.session();
    const bool client = session.client && !session.host;
    const int32_t tick = sessionLevelTick(layer);
    dbgLog("[E] desync at tick %d: %s%s\n", int(tick), what, client ? ": leaving the session" : "");
    layer.netLog("[E] desync at tick %d: %s\n", int(tick), what);
    if (!client)
        return;
    NetMsg<NETMSG_DESYNCREPORT> report;
    report.slot = session.localSlot;
    report.tick = tick;
    report.text.set(what);
    if (netmsgWrite(layer, NetStream::Immediate, report))
        layer.flush(NetStream::Immediate);
    if (g_hooks.leaveOnDesync)
        g_hooks.leaveOnDesync(what);
}

bool sessionDesynced()
{
    return g_desynced;
}

int32_t sessionDesyncCount()
{
    return g_desyncCount;
}

void resetSessionDesync()
{
    g_desynced = false;
    g_desyncCount = 0;
}

namespace {

// Each network's slot, party and its live members' host numbers in ascending order.
template <typename Visit>
void forEachNetworkRow(Visit visit)
{
    const CResNetworks& networks = resNetworks();
    std::vector<int32_t> members;
    for (int32_t number = 0; number < networks.size(); ++number) {
        const CResNetwork* network = networks.network(number);
        if (!network)
            continue;
        members.clear();
        for (const _REFOBJ& ref : network->members.entries())
            if (const _OBJECT* object = getRefObject(ref))
                members.push_back(object->sHostObjNr);
        std::sort(members.begin(), members.end());
        visit(number, int32_t(network->sParty), members);
    }
}

}  // namespace

uint32_t resNetworksTableHash()
{
    uint32_t hash = kFnvSeed;
    forEachNetworkRow([&hash](int32_t number, int32_t party, const std::vector<int32_t>& members) {
        hash = mix(hash, number);
        hash = mix(hash, party);
        hash = mix(hash, int32_t(members.size()));
        for (int32_t member : members)
            hash = mix(hash, member);
    });
    return hash;
}

std::string resNetworksTableText()
{
    std::string text;
    forEachNetworkRow([&text](int32_t number, int32_t party, const std::vector<int32_t>& members) {
        text += "  nw " + std::to_string(number) + " party " + std::to_string(party) + ":";
        for (int32_t member : members)
            text += " " + std::to_string(member);
        text += "\n";
    });
    return text;
}

bool sessionLevelRunning()
{
    return levelRunning();
}

std::string sessionStateHashAnswer(const CNetMsgLayer& layer)
{
    if (!levelRunning())
        return "statehash: no level runs";
    char line[96];
    std::snprintf(line, sizeof line, "statehash tick %d hash %016" PRIx64, int(sessionLevelTick(layer)), sm_stateHash());
    return line;
}

void setSessionHashEvery(int32_t ticks)
{
    g_hashEvery = std::max(ticks, 0);
}

void setSessionHashDumps(bool on)
{
    g_hashDumps = on;
}

int32_t sessionHashEvery()
{
    return g_hashEvery;
}

void resetSessionHashStep()
{
    g_lastHashPeriod = -1;
}

void sessionHashStep(CNetMsgLayer& layer)
{
    const NetSessionState& session = layer.session();
    if (!session.host || g_hashEvery <= 0 || !levelRunning())
        return;
    const int32_t tick = sessionLevelTick(layer);
    const int32_t period = tick / g_hashEvery;
    if (period == g_lastHashPeriod)
        return;
    const bool first = g_lastHashPeriod < 0;
    g_lastHashPeriod = period;
    if (first && tick % g_hashEvery != 0)
        return;  // the hashes start at the first whole period
    const uint32_t networks = resNetworksTableHash();
    const uint64_t state = sm_stateHash();
    const uint64_t shared = sharedStateHash(true);
    dbgLog("[hash] host tick %d hash %016" PRIx64 " shared %016" PRIx64 " nets %08x\n%s", int(tick), state, shared,
           unsigned(networks), resNetworksTableText().c_str());
    logBlockHashes("host", tick);
    // A host alone compares with nobody: its dumps wait for a player in its game (one still in the
    // lobby compares nothing, and a host busy with dumps would keep the next joiner waiting).
    bool others = false;
    for (int32_t slot = 1; slot < kNetPlayerSlots; ++slot)
        others = others || (session.players[size_t(slot)].bSlotUsed && session.players[size_t(slot)].bClientReady);
    if (others) {
        logSharedState("host", tick, true);
        logStateDump("host", tick);
    }
    NetMsg<NETMSG_STATEHASH> msg;
    msg.tick = tick;
    msg.networks = int32_t(networks);
    msg.stateLow = int32_t(uint32_t(shared));
    msg.stateHigh = int32_t(uint32_t(shared >> 32));
    netmsgWrite(layer, NetStream::Scheduled, msg);
}

void sessionWriteFrameStep(CNetMsgLayer& layer, int32_t clock, int32_t frameMs)
{
    if (!layer.session().host || !levelRunning())
        return;
    NetMsg<NETMSG_FRAMESTEP> msg;
    msg.clock = clock;
    msg.frameMs = frameMs;
    netmsgWrite(layer, NetStream::Scheduled, msg);
}

bool sessionGameRunsWithOthers(const CNetMsgLayer& layer, int16_t slot)
{
    if (!levelRunning())
        return false;
    // A player's own game runs with the host's player in it.
    if (!layer.shell().isDedicatedServer())
        return true;
    const NetSessionState& session = layer.session();
    for (int32_t other = 1; other < kNetPlayerSlots; ++other) {
        const _NETPLAYER& player = session.players[size_t(other)];
        if (other != slot && player.bSlotUsed && player.bClientReady)
            return true;
    }
    return false;
}

bool sessionStartWaitsForPlayers(const CNetMsgLayer& layer, int16_t asker, int32_t& present, int32_t& wanted)
{
    present = 0;
    const NetSessionState& session = layer.session();
    for (int32_t slot = 1; slot < kNetPlayerSlots; ++slot)
        present += (session.players[size_t(slot)].bSlotUsed || slot == asker) ? 1 : 0;
    wanted = std::max(g_hooks.startPlayers ? g_hooks.startPlayers() : 1, 1);
    return present < wanted;
}

}  // namespace zq
