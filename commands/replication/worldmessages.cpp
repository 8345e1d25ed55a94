// Receivers of the party, world and presentation messages: each checks its values against their
// tables and applies the local operation of what it changes, so nothing is written back.
#include "commands/replication/worldmessages.h"

#include "behaviour/buildings/complexes.h"
#include "behaviour/combat/objectkill.h"
#include "behaviour/economy/itemenablestates.h"
#include "behaviour/economy/resnetworks.h"
#include "behaviour/economy/upgradequeue.h"
#include "behaviour/party/party.h"
#include "behaviour/party/partycolors.h"
#include "commands/gameshell.h"
#include "commands/orders/groupcmdutils.h"
#include "commands/protocol/netmsgcodec.h"
#include "commands/session/sessioncheck.h"
#include "hud/hudlogs.h"
#include "hud/screenfader.h"
#include "map/fog/fowmap.h"
#include "objects/interface/gameevents.h"
#include "objects/processing/objectprocessing.h"
#include "objects/world/objectcreation.h"
#include "objects/world/objectworld.h"
#include "objects/world/partyrelations.h"
#include "zqgen_lib/diagnostics/exception.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace zq {

namespace {

// Replays on a client what its host decided about parties, view, logs, buildings and resource
// networks. installWorldMessages ties opcodes to receivers, which the dispatcher calls with a
// context holding the message, the layer and, for object messages, the object concerned. A
// receiver with a payload decodes it into a typed record, gives up if that fails, checks the
// values it uses as an index or a narrow type, and then changes the game state directly. The
// network receivers go further: a mismatch there means that client and host no longer hold the
// same tables, which can end in a reported desync.
constexpr uint32_t kResourceDisplayRefresh = 0x400;
constexpr int32_t kRowTextBound = 90;  // a row's text with its terminator
constexpr int16_t kInstantCineScope = 100;
constexpr int16_t kGhostBuildingType = 926;
constexpr int32_t kGhostGroupCounter = 8;
// Valid host numbers are 0 to 8191; onAddGhostBuilding tests against this before it creates or
// maps anything.
constexpr int32_t kHostObjectNumbers = 8192;

// The party record of a value from the wire; null (with a net-log line) outside 0..8.
_PARTY* partyOf(NetMsgContext& ctx, int32_t party)
{
    _PARTY* record = partyRecord(party);
    if (!record)
        ctx.layer.netLog("netmsg: party %d out of range: skipped\n", int(party));
    return record;
}

// Finds the local party through the session's player table, not through a stored party number.
// While the local slot is not valid the answer is false for every party, so receivers that depend
// on it do nothing.
bool isLocalParty(NetMsgContext& ctx, int32_t party)
{
    const NetSessionState& session = ctx.layer.session();
    const int16_t slot = session.localSlot;
    return netPlayerSlotValid(slot) && session.players[size_t(slot)].sParty == party;
}

// ---- party ----

void onPartyResources(NetMsgContext& ctx)
{
    NetMsg<NETMSG_SETPARTYRESOURCES> msg;
    if (!netmsgReadReceived(ctx, msg) || !partyOf(ctx, msg.party))
        return;
    // The display bit is added only when the low byte of the refresh word is exactly 1 and the
    // message concerns the local party. The OR leaves the other refresh requests in place.
    if ((g_interfaceRefresh & 0xFF) == 1 && isLocalParty(ctx, msg.party))
        g_interfaceRefresh |= kResourceDisplayRefresh;
}

void onPartySupply(NetMsgContext& ctx)
{
    NetMsg<NETMSG_SETPARTYSUPPLY> msg;
    if (!netmsgReadReceived(ctx, msg))
        return;
    if (_PARTY* party = partyOf(ctx, msg.party))
        party->sSupply = msg.supply;
}

void onPartySupplyBound(NetMsgContext& ctx)
{
    NetMsg<NETMSG_SETPARTYSUPPLYBOUND> msg;
    if (!netmsgReadReceived(ctx, msg))
        return;
    if (_PARTY* party = partyOf(ctx, msg.party))
        party->sSupplyBound = msg.bound;
}

void onPartyRelation(NetMsgContext& ctx)
{
    NetMsg<NETMSG_SETPARTYRELATION> msg;
    // The tests run left to right and stop at the first failure, so a message with two bad parties
    // logs only the first one.
    if (!netmsgReadReceived(ctx, msg) || !partyOf(ctx, msg.partyA) || !partyOf(ctx, msg.partyB))
        return;
    // The relation is stored through a uint8_t. Without this check 256 would turn into 0 and be
    // applied as a different, valid-looking relation.
    if (msg.relation < 0 || msg.relation > 255) {
        ctx.layer.netLog("netmsg: relation %d out of range: skipped\n", int(msg.relation));
        return;
    }
    g_partyRelations.setRelation(uint8_t(msg.relation), msg.partyA, msg.partyB);
}

void onPartyRace(NetMsgContext& ctx)
{
    NetMsg<NETMSG_SETPARTYRACE> msg;
    if (!netmsgReadReceived(ctx, msg))
        return;
    if (_PARTY* party = partyOf(ctx, msg.party))
        party->sRace = msg.race;
}

// A client may set the race of its own party only.
void onClientPartyRace(NetMsgContext& ctx)
{
    NetMsg<NETMSG_SETPARTYRACE> msg;
    if (!netmsgReadReceived(ctx, msg))
        return;
    const NetSessionState& session = ctx.layer.session();
    // The slot must be valid before it may index the player table, so the order of the two tests
    // matters. The sender's party comes from the session and not from the message, which only
    // states a claim.
    if (!netPlayerSlotValid(ctx.senderSlot) || session.players[size_t(ctx.senderSlot)].sParty != msg.party) {
        ctx.layer.netLog("netmsg: race of party %d from slot %d refused\n", int(msg.party), int(ctx.senderSlot));
        return;
    }
    // onPartyRace decodes the message again from the context and does its own range check on the
    // party before it writes the race.
    onPartyRace(ctx);
}

void onPartyPowerSupply(NetMsgContext& ctx)
{
    NetMsg<NETMSG_SETPARTYPOWERSUPPLY> msg;
    if (!netmsgReadReceived(ctx, msg))
        return;
    if (_PARTY* party = partyOf(ctx, msg.party))
        party->sPowerSupply = msg.powerSupply;
}

// The colour is stored first, because the two shade updates receive only the party number and not
// the new colour. The index is not checked here; the caller supplies one within the party records.
void setPartyColor(int32_t party, uint32_t colour)
{
    g_partyColors[party] = colour;
    updateNeutralColorShades(party);
    updatePartyColorShades(party);
}

void onPartyColorsReset(NetMsgContext&)
{
    for (int32_t party = 0; party < kPartyRecordCount; ++party)
        setPartyColor(party, partyColorDefault(party));
    // Done once after the loop, when all parties have their default colour again, instead of once
    // for each party.
    installGfxPartyColors();
}

void onPartyColorsSet(NetMsgContext& ctx)
{
    NetMsg<NETMSG_PARTYCOLORSSET> msg;
    if (!netmsgReadReceived(ctx, msg) || !partyOf(ctx, msg.index))
        return;
    do_party_setColor(msg.index, uint32_t(msg.colour));
}

void onUnitsForFree(NetMsgContext& ctx)
{
    NetMsg<NETMSG_ADDUNITSFORFREE> msg;
    if (!netmsgReadReceived(ctx, msg))
        return;
    if (partyOf(ctx, msg.party))
        addPartyFreeUnit(msg.party, msg.unitType);
}

// ---- view ----

void onScrollCenter(NetMsgContext& ctx)
{
    NetMsg<NETMSG_SETSCROLLCENTERPOS> msg;
    // A centre position for another party is normal and is dropped without a log line. No separate
    // range check is needed, since an invalid party cannot equal the local one unless the player
    // table holds it too.
    if (!netmsgReadReceived(ctx, msg) || !isLocalParty(ctx, msg.party))
        return;
    ctx.layer.shell().centreViewOn(int16_t(msg.x), int16_t(msg.y));
}

void onCameraMoveTo(NetMsgContext& ctx)
{
    NetMsg<NETMSG_CAMERAMOVETO> msg;
    if (netmsgReadReceived(ctx, msg))
        ctx.layer.shell().startCameraMove(msg.x, msg.y);
}

void onCineScope(NetMsgContext& ctx)
{
    NetMsg<NETMSG_SETCINESCOPE> msg;
    if (!netmsgReadReceived(ctx, msg))
        return;
    // Modes below 100 switch on for any value but 0 and pass false as the second argument. From
    // 100 on the second argument is true, and 100 itself means off: mode 1 gives (true, false),
    // 100 gives (false, true) and 101 gives (true, true).
    if (msg.mode < kInstantCineScope)
        ctx.layer.shell().setCineScope(msg.mode != 0, false);
    else
        ctx.layer.shell().setCineScope(msg.mode != kInstantCineScope, true);
}

// ---- content logs and the game dialog ----

void onLogAddRow(NetMsgContext& ctx)
{
    NetMsg<NETMSG_CONTENTLOG_ADDROW> msg;
    if (!netmsgReadReceived(ctx, msg))
        return;
    // At most 89 characters are kept, leaving room for the terminator within the 90 of a row: a
    // text of 120 loses its last 31. The resize then cuts at the first zero byte, so the string's
    // length agrees with what c_str() shows.
    std::string text = msg.text.text.substr(0, kRowTextBound - 1);
    text.resize(std::char_traits<char>::length(text.c_str()));
    // Log numbers without a case, such as 3 and 4, are ignored without a log line.
    switch (msg.log) {
    case 0: GameLogAddRow(text.c_str(), false); return;
    case 1: g_gameDialog.addRow(text.c_str()); return;
    case 2: g_mapProgress.addRow(text.c_str()); return;
    case 5: PersistentGameLogAddRow(g_gameLogPersistent, text.c_str()); return;
    default: return;
    }
}

void onDialogSetIcon(NetMsgContext& ctx)
{
    NetMsg<NETMSG_DIALOG_SETICON> msg;
    if (netmsgReadReceived(ctx, msg))
        g_gameDialog.setIcon(msg.state);
}

void onDialogEnd(NetMsgContext&)
{
    GameDialogEnd(g_gameDialog);
}

void onLogClear(NetMsgContext& ctx)
{
    NetMsg<NETMSG_CONTENTLOG_CLEAR> msg;
    if (!netmsgReadReceived(ctx, msg))
        return;
    // Number 0 stands for two logs, the running one and its persistent twin, and both are emptied
    // together. onLogDismiss pairs them the same way, but expires the rows instead of clearing
    // them.
    switch (msg.log) {
    case 0:
        g_gameLog.clear();
        g_gameLogPersistent.clear();
        return;
    case 1: g_gameDialog.clear(); return;
    case 2: g_mapProgress.clear(); return;
    default: return;
    }
}

void onLogDismiss(NetMsgContext& ctx)
{
    NetMsg<NETMSG_CONTENTLOG_DISMISS> msg;
    if (!netmsgReadReceived(ctx, msg))
        return;
    switch (msg.log) {
    case 0:
        g_gameLog.expireRows();
        g_gameLogPersistent.expireRows();
        return;
    case 1: g_gameDialog.expireRows(); return;
    case 2: g_mapProgress.expireRows(); return;
    default: return;
    }
}

void onLogFreeze(NetMsgContext& ctx)
{
    NetMsg<NETMSG_CONTENTLOG_FREEZE> msg;
    if (!netmsgReadReceived(ctx, msg))
        return;
    // The order of this table is the log numbering used by the other log receivers: 0, 1 and 2.
    // The range check below keeps the number from the message within it.
    CContentLog* logs[] = {&g_gameLog, &g_gameDialog, &g_mapProgress};
    if (msg.log >= 0 && msg.log < 3)
        logs[msg.log]->bFrozen = msg.frozen != 0;
}

// ---- world ----

void onDeleteAllObjects(NetMsgContext&)
{
    objectWorld().deleteAllObjects();
}

void onOpenFog(NetMsgContext& ctx)
{
    NetMsg<NETMSG_OPENFOW> msg;
    // An invalid party is logged by partyOf, while a valid party that is not the local one is
    // skipped silently: the client opens fog only on its own party's map.
    if (!netmsgReadReceived(ctx, msg) || !partyOf(ctx, msg.party) || !isLocalParty(ctx, msg.party))
        return;
    if (CFOWMap* fog = partyFowMap(msg.party))
        fog->revealCircle(msg.value, msg.x, msg.y, msg.radius, false);
}


// ---- buildings, objects and the map ----

void onAddGhostBuilding(NetMsgContext& ctx)
{
    NetMsg<NETMSG_ADDGHOSTBUILDING> msg;
    if (!netmsgReadReceived(ctx, msg))
        return;
    if (msg.hostObjNr < 0 || msg.hostObjNr >= kHostObjectNumbers) {
        ctx.layer.netLog("hostobjnr %d invalid...\n", int(msg.hostObjNr));
        return;
    }
    CObjectWorld& world = objectWorld();
    // The new object is to carry the host's unique id, so the id is handed to the world just
    // before the creation. It is set back to -1 right afterwards, ahead of the null test, so that
    // a failed creation cannot leave it behind for the next object.
    world.presetUniqueId = msg.uniqueId;
    _OBJECT* ghost = createMainObject(world, 0, kGhostBuildingType, msg.x, msg.y);
    world.presetUniqueId = -1;
    if (!ghost)
        return;
    ghost->sHostObjNr = msg.hostObjNr;
    ghost->sSpecialCounters[kGhostGroupCounter] = msg.ghostGroup;  // the building type it shows
    // The mapping lets later messages that use the host's number find this ghost. Making it the
    // current host object of the same stream lets messages that follow without a new prefix refer
    // to it.
    ctx.layer.dispatcher().mapObject(msg.hostObjNr, ghost->sObjNr);
    ctx.layer.dispatcher().setCurrentHostObject(ctx.scheduled, msg.hostObjNr);
}

// The complex builder's test run places nothing on tiles that do not allow it.
void onBuildComplex(NetMsgContext& ctx)
{
    NetMsg<NETMSG_BUILDCOMPLEX> msg;
    if (!netmsgReadReceived(ctx, msg) || !partyOf(ctx, msg.party))
        return;
    // The message holds three characters without a terminator; the fourth element ends the string
    // for the builder.
    const char variant[4] = {char(msg.variant[0]), char(msg.variant[1]), char(msg.variant[2]), 0};
    CGroupCmdUtils::buildComplex(msg.buildingType, msg.complexName.c_str(), variant, int16_t(msg.party), msg.x, msg.y,
                                 true);
}

void onAddBuildEffect(NetMsgContext& ctx)
{
    NetMsg<NETMSG_ADDBUILDEFFECT> msg;
    if (ctx.object && netmsgReadReceived(ctx, msg))
        do_obj_addBuildEffect(ctx.object, msg.value, msg.flag != 0);
}

void onDeleteAllTiles(NetMsgContext& ctx)
{
    if (ctx.object)
        do_obj_deleteTileGroup(ctx.object);
}

void onLayerObjectHeight(NetMsgContext& ctx)
{
    NetMsg<NETMSG_LOBJ_SETOBJHEIGHT> msg;
    if (!ctx.object || !netmsgReadReceived(ctx, msg))
        return;
    // The first call writes no line break, so the name and the height end up on one line of the
    // log.
    ctx.layer.netLog("NETMSG_LOBJ_SETOBJHEIGHT             ");
    ctx.layer.netLog("%d\n", int(msg.height));
    // The height is kept twice, as an integer and as a float. Both are set so that readers of
    // either field get the same value.
    ctx.object->sHeight = msg.height;
    ctx.object->fHeight = float(msg.height);
}

// ---- game events and upgrades ----

void onAddGameEvent(NetMsgContext& ctx)
{
    NetMsg<NETMSG_ADDGAMEEVENT> msg;
    if (!netmsgReadReceived(ctx, msg) || !partyOf(ctx, msg.party))
        return;
    // An opsid of -1 selects the form that names a caster and an object. With any other opsid
    // these two fields are not used, and the event is tied to the opsid instead.
    if (msg.opsid == -1)
        addGameEvent(msg.type, msg.value, msg.party, msg.caster, msg.object);
    else
        addGameEventForOpsId(msg.type, msg.opsid, msg.party, msg.value);
}

void onUpgradeState(NetMsgContext& ctx)
{
    NetMsg<NETMSG_SETUPGRADESTATE> msg;
    if (!netmsgReadReceived(ctx, msg) || !partyOf(ctx, msg.party))
        return;
    if (msg.state < 0 || msg.state >= kItemEnableStates) {
        ctx.layer.netLog("netmsg: upgrade state %d out of range: skipped\n", int(msg.state));
        return;
    }
    setItemEnableState(msg.item, msg.party, msg.state);
}

void onAddUpgradeToQueue(NetMsgContext& ctx)
{
    NetMsg<NETMSG_ADDUPGRADETOQUEUE> msg;
    if (!netmsgReadReceived(ctx, msg))
        return;
    if (_PARTY* party = partyOf(ctx, msg.party))
        AddUpgradeToQueue(*party, msg.upgrade);
}

void onRemoveUpgradeFromQueue(NetMsgContext& ctx)
{
    NetMsg<NETMSG_REMOVEUPGRADEFROMQUEUE> msg;
    if (!netmsgReadReceived(ctx, msg))
        return;
    if (_PARTY* party = partyOf(ctx, msg.party))
        RemoveUpgradeFromQueue(*party, msg.upgrade);
}

// ---- resource networks ----

// A network message for an object the client lacks: before the level has started that is the
// set-up's order (the world follows whole); in the running level the tables would part.
void networkTablesParted(NetMsgContext& ctx, const char* text)
{
    if (ctx.layer.dispatcher().levelStarted())
        reportSessionDesync(ctx.layer, text);
    else
        ctx.layer.netLog("%s\n", text);
}

void missingNetworkObject(NetMsgContext& ctx, const char* name)
{
    // The name is the opcode's text for the report. The number comes from the dispatcher's current
    // host object of this stream, since there is no local object to ask; snprintf cuts an overlong
    // text to the buffer.
    char text[96];
    std::snprintf(text, sizeof text, "%s names host object %d, which the client does not have", name,
                  int(ctx.layer.dispatcher().currentHostObject(ctx.scheduled)));
    networkTablesParted(ctx, text);
}

// The host's join as it ran it: the objects it found in reach and the networks it took in. A
// client never searches by itself: its picture of moving units may differ from the host's.
void onNetworkAddObject(NetMsgContext& ctx)
{
    NetMsg<NETMSG_NW_ADDOBJECT> msg;
    if (!netmsgReadReceived(ctx, msg))
        return;
    if (!ctx.object) {
        missingNetworkObject(ctx, "NETMSG_NW_ADDOBJECT");
        return;
    }
    const std::vector<int16_t>& numbers = msg.numbers.items;
    // One list carries both parts: the first "reached" entries are objects, the rest are networks.
    // With 5 numbers and reached 3, three are objects and two are networks. The clamp keeps the
    // split inside the list, so a reached of 9 makes all 5 objects and a negative one makes none.
    const size_t reached = size_t(std::clamp<int32_t>(msg.reached, 0, int32_t(numbers.size())));
    std::vector<_OBJECT*> inReach;
    for (size_t i = 0; i < reached; ++i) {
        // Host numbers that resolve to no local object are left out, so inReach can be shorter
        // than the host's list.
        if (_OBJECT* other = ctx.layer.dispatcher().resolveHostObject(ctx.layer, numbers[i]))
            inReach.push_back(other);
    }
    const std::vector<int16_t> merged(numbers.begin() + std::ptrdiff_t(reached), numbers.end());
    // The host's position is taken over before the join, and the object is refiled because its
    // coordinates were changed directly. applyJoin thus runs with the object at the place where
    // the host had it.
    ctx.object->fSubX = float(msg.x);
    ctx.object->fSubY = float(msg.y);
    refileObject(objectWorld(), ctx.object);
    if (!resNetworks().applyJoin(ctx.object, msg.party, msg.network, inReach, merged)) {
        char text[128];
        std::snprintf(text, sizeof text, "NETMSG_NW_ADDOBJECT: nw %d cannot be made on client (clientNWs: 0-%d)",
                      int(msg.network), int(resNetworks().size() - 1));
        networkTablesParted(ctx, text);
    }
}

// The message has no payload to decode: the object comes from the context. Either a missing object
// or one that belongs to no network shows that the tables differ, and both go through
// networkTablesParted, which reports a desync only once the level has started.
void onNetworkDeleteObject(NetMsgContext& ctx)
{
    if (!ctx.object) {
        missingNetworkObject(ctx, "NETMSG_NW_DELETEOBJECT");
        return;
    }
    if (!resNetworks().applyTakeOut(ctx.object)) {
        char text[128];
        std::snprintf(text, sizeof text, "NETMSG_NW_DELETEOBJECT: host object %d is in no network on client",
                      int(ctx.layer.dispatcher().currentHostObject(ctx.scheduled)));
        networkTablesParted(ctx, text);
    }
}

// A network the host names that the client lacks means the two tables parted: the client cannot
// follow the host's world any longer (a desync, reported once; the session is left).
void onNetworkUpdate(NetMsgContext& ctx)
{
    NetMsg<NETMSG_NW_UPDATE> msg;
    if (!netmsgReadReceived(ctx, msg))
        return;
    ctx.layer.netLog(" -> i:%d (%.2f,%.2f,%.2f,%.2f)\n", int(msg.networkIndex), double(msg.green), double(msg.red),
                     double(msg.blue), double(msg.yellow));
    CResNetworks& networks = resNetworks();
    const int32_t last = networks.size() - 1;
    char text[128];
    // With 3 networks last is 2, so index 3 is refused; with none last is -1 and every index is.
    // Unlike the join and the removal, this reports a desync whether or not the level has started.
    if (msg.networkIndex < 0 || msg.networkIndex > last) {
        std::snprintf(text, sizeof text, "NETMSG_NW_UPDATE: nw %d doesnt exist on client (clientNWs: 0-%d)",
                      int(msg.networkIndex), int(last));
        reportSessionDesync(ctx.layer, text);
        return;
    }
    // An index within the range can still have an empty entry, which is tested separately and gets
    // its own text.
    CResNetwork* network = networks.network(msg.networkIndex);
    if (!network) {
        std::snprintf(text, sizeof text, "NETMSG_NW_UPDATE: nw %d = 0 on client (clientNWs: 0-%d)",
                      int(msg.networkIndex), int(last));
        reportSessionDesync(ctx.layer, text);
        return;
    }
    // The amounts replace the stock and are not added to it, so a repeated message changes
    // nothing. The constructor takes green, red, blue, yellow in this order.
    network->stock = _PRICE(msg.green, msg.red, msg.blue, msg.yellow);
}

}  // namespace

void installWorldMessages(CNetMsgLayer& layer)
{
    CNetMsgDispatcher& d = layer.dispatcher();
    const NetFamily c = NetFamily::Client;
    d.setAction(c, NETMSG_SETPARTYRESOURCES, &onPartyResources);
    d.setAction(c, NETMSG_SETPARTYSUPPLY, &onPartySupply);
    d.setAction(c, NETMSG_SETPARTYSUPPLYBOUND, &onPartySupplyBound);
    d.setAction(c, NETMSG_SETPARTYRELATION, &onPartyRelation);
    d.setAction(c, NETMSG_SETPARTYRACE, &onPartyRace);
    // The one action here for the host's side. The same opcode has a separate receiver because a
    // client's message must pass the ownership check, while the host's is applied directly.
    d.setAction(NetFamily::Host, NETMSG_SETPARTYRACE, &onClientPartyRace);
    d.setAction(c, NETMSG_SETPARTYPOWERSUPPLY, &onPartyPowerSupply);
    d.setAction(c, NETMSG_PARTYCOLORSRESET, &onPartyColorsReset);
    d.setAction(c, NETMSG_PARTYCOLORSSET, &onPartyColorsSet);
    d.setAction(c, NETMSG_ADDUNITSFORFREE, &onUnitsForFree);
    d.setAction(c, NETMSG_SETSCROLLCENTERPOS, &onScrollCenter);
    d.setAction(c, NETMSG_CAMERAMOVETO, &onCameraMoveTo);
    d.setAction(c, NETMSG_SETCINESCOPE, &onCineScope);
    d.setAction(c, NETMSG_CONTENTLOG_ADDROW, &onLogAddRow);
    d.setAction(c, NETMSG_DIALOG_SETICON, &onDialogSetIcon);
    d.setAction(c, NETMSG_DIALOG_END, &onDialogEnd);
    d.setAction(c, NETMSG_CONTENTLOG_CLEAR, &onLogClear);
    d.setAction(c, NETMSG_CONTENTLOG_DISMISS, &onLogDismiss);
    d.setAction(c, NETMSG_CONTENTLOG_FREEZE, &onLogFreeze);
    d.setAction(c, NETMSG_NW_UPDATE, &onNetworkUpdate);
    d.setAction(c, NETMSG_DELETEALLOBJECTS, &onDeleteAllObjects);
    d.setAction(c, NETMSG_OPENFOW, &onOpenFog);
    d.setAction(c, NETMSG_BUILDCOMPLEX, &onBuildComplex);
    d.setAction(c, NETMSG_ADDBUILDEFFECT, &onAddBuildEffect);
    d.setAction(c, NETMSG_ADDGHOSTBUILDING, &onAddGhostBuilding);
    d.setAction(c, NETMSG_SETUPGRADESTATE, &onUpgradeState);
    d.setAction(c, NETMSG_DELETEALLTILES, &onDeleteAllTiles);
    d.setAction(c, NETMSG_LOBJ_SETOBJHEIGHT, &onLayerObjectHeight);
    d.setAction(c, NETMSG_ADDGAMEEVENT, &onAddGameEvent);
    d.setAction(c, NETMSG_ADDUPGRADETOQUEUE, &onAddUpgradeToQueue);
    d.setAction(c, NETMSG_REMOVEUPGRADEFROMQUEUE, &onRemoveUpgradeFromQueue);
    d.setAction(c, NETMSG_NW_ADDOBJECT, &onNetworkAddObject);
    d.setAction(c, NETMSG_NW_DELETEOBJECT, &onNetworkDeleteObject);
}

}  // namespace zq
