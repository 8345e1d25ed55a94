// The host actions of the clients' requests: each checks the sender's slot, the objects it orders,
// the objects it refers to and its values before it runs what the host's own interface would run.
#include "commands/input/hostrequests.h"

#include "behaviour/combat/damage.h"
#include "behaviour/combat/energy.h"
#include "behaviour/events/events.h"
#include "behaviour/handlers/objectrequests.h"
#include "behaviour/input/commandmenu.h"
#include "behaviour/orders/objectactions.h"
#include "behaviour/orders/squadactions.h"
#include "behaviour/party/partyresources.h"
#include "behaviour/squads/squads.h"
#include "behaviour/state/referencevectors.h"
#include "behaviour/weapons/groundtargets.h"
#include "behaviour/weapons/preferredtargets.h"
#include "behaviour/economy/price.h"
#include "behaviour/economy/resnetworks.h"
#include "commands/gameshell.h"
#include "commands/input/interfacecommands.h"
#include "commands/input/selectioncalls.h"
#include "commands/input/selectionsets.h"
#include "commands/orders/groupcmdutils.h"
#include "commands/protocol/netmsgcodec.h"
#include "commands/protocol/netmsgdispatcher.h"
#include "commands/protocol/netmsgrefusal.h"
#include "commands/protocol/netmsgrecords.h"
#include "commands/replication/networkupdate.h"
#include "objects/messages/groupmessages.h"
#include "objects/orders/buildlist.h"
#include "objects/orders/cmdgroups.h"
#include "objects/orders/locklist.h"
#include "objects/records/objext.h"
#include "objects/records/typeprops.h"
#include "objects/world/objectcreation.h"
#include "objects/world/objectworld.h"
#include "objects/world/partyrelations.h"
#include "zqgen_lib/itemdb/idbhelpers.h"
#include "zqgen_lib/random/random.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <vector>

namespace zq {

namespace {

// Runs client packages on the host: a handler reads its message, resolves the sender into a
// Request, checks what the message names and then calls the order, selection or object code. Named
// objects pass up to two gates, first that the reference still means the same object, then that
// the sender's party may command it. Many orders name no acting unit and go to the leader, the
// first valid entry of the sender's join selection. A preselect request therefore has to come
// before a select, group or rectangle request, which fills or extends that selection and locks its
// objects to the slot. The handlers are private to this unit and are reached through the
// dispatcher table that installHostRequests fills.
constexpr int32_t kObjectNumbers = 8192;
// Inclusive, so range checks use <= here, while kObjectNumbers is a count and is compared with <.
constexpr int32_t kPartyLast = 8;
// The relation value that, beside kSelf, lets one party command the objects of another in
// hostMayCommand.
constexpr uint8_t kRelationAllied = 17;
// Fired on each object of a rectangle selection and on its group members before the groups are
// rebuilt.
constexpr int32_t kEventSquadForming = 538;
constexpr int32_t kColFormation = 31;
constexpr int16_t kFormedHeading = 90;
constexpr int32_t kRequestSpecialAction = 21;

// A request being run: its opcode, the slot that sent it (the host's own slot for its own
// packages) and that slot's party.
struct Request {
    // Held by reference, so a Request must not outlive the handler call that was given the
    // context.
    NetMsgContext& ctx;
    uint16_t opcode;
    int16_t slot;
    // The party is -1 when the slot is not a valid player slot; hostMayCommand turns that value
    // down, so such a sender commands nothing.
    int16_t party;

    CNetMsgLayer& layer() const { return ctx.layer; }

    // The format attribute counts the hidden this as argument 1, which makes the format string 2
    // and the first value 3.
    void refuse(const char* format, ...) const __attribute__((format(printf, 2, 3)))
    {
        // vsnprintf cuts a longer reason to 127 characters and still ends it with a zero.
        char reason[128];
        va_list args;
        va_start(args, format);
        std::vsnprintf(reason, sizeof reason, format, args);
        va_end(args);
        // Passes the raw sender slot of the context, which stays negative for the host's own
        // packages, and not the resolved slot.
        netmsgRefuse(ctx.layer, ctx.senderSlot, opcode, reason);
    }

    // The request's player or slot field names the sender.
    bool ownSlot(int32_t field) const
    {
        // Compared with the resolved slot, so a package of the host itself has to name the local
        // slot here.
        if (field == slot)
            return true;
        refuse("not the sender's slot");
        return false;
    }

    // Hands the test result back so that checks can be chained with || in one condition; v serves
    // just the text of the refusal. In such a chain the first failed check ends the evaluation, so
    // one request gets one refusal from it.
    bool value(bool inRange, int32_t v) const
    {
        if (!inRange)
            refuse("value %d out of range", int(v));
        return inRange;
    }
};

// A negative sender slot stands for the host's own package and is replaced by the session's local
// slot: with senderSlot -1 and localSlot 0 the request runs as slot 0.
Request requestOf(NetMsgContext& ctx, uint16_t opcode)
{
    const NetSessionState& session = ctx.layer.session();
    const int16_t slot = ctx.senderSlot >= 0 ? ctx.senderSlot : session.localSlot;
    // The slot is tested before it is used as an index into the players.
    const int16_t party = netPlayerSlotValid(slot) ? session.players[size_t(slot)].sParty : int16_t(-1);
    return Request{ctx, opcode, slot, party};
}

// Accepts 0 to 8191. The negative numbers that mark an empty reference, such as -1, fail here too.
bool validNumber(int32_t number)
{
    return number >= 0 && number < kObjectNumbers;
}

// The object of a (number, unique id) reference when it is still the one meant: not flagged for
// removal and of the same unique id.
_OBJECT* validObject(int32_t number, int32_t uniqueId)
{
    // Has to come before the narrowing to 16 bits below: 65541 would become 5 there and name an
    // unrelated object.
    if (!validNumber(number))
        return nullptr;
    _REFOBJ ref;
    ref.sObjNr = int16_t(number);
    ref.lUniqueId = uniqueId;
    return getRefObjectValid(ref);
}

// The same by number alone: a live object of that number.
_OBJECT* liveByNumber(int32_t number)
{
    // Without a unique id there is no telling a reused number from the old one; the result is
    // whatever live object holds the number now.
    return validNumber(number) ? cui_liveObject(objectWorld().mainObject(number)) : nullptr;
}

// A reference a request names: out of range is refused; an invalid one logs the text (when the
// request has one). Null unless valid.
_OBJECT* referenced(const Request& r, int32_t number, int32_t uniqueId, const char* invalidText)
{
    // There is no return after the refusal because validObject repeats the range test and gives
    // null. An out-of-range number is thus refused and, when the request has a text, logged as
    // well.
    if (!validNumber(number))
        r.refuse("object %d out of range", int(number));
    _OBJECT* object = validObject(number, uniqueId);
    if (!object && invalidText)
        r.layer().netLog("%s", invalidText);
    return object;
}

// An out-of-range number is refused, but a number in range without a live object gives null
// silently.
_OBJECT* referencedByNumber(const Request& r, int32_t number)
{
    if (!validNumber(number)) {
        r.refuse("object %d out of range", int(number));
        return nullptr;
    }
    return liveByNumber(number);
}

// An object the request changes: live and the sender's to command.
_OBJECT* acting(const Request& r, _OBJECT* object)
{
    // Null passes through without a second refusal, since the lookup has already dealt with it.
    // This is what allows calls to be nested as acting(r, referenced(...)).
    if (!object)
        return nullptr;
    // Both tests are needed: a reference can still be valid for an object that cui_liveObject
    // turns down, and a live object can belong to a party the sender may not command.
    if (!cui_liveObject(object) || !hostMayCommand(r.party, object)) {
        r.refuse("object %d not commandable", int(object->sObjNr));
        return nullptr;
    }
    return object;
}

// An empty or wholly outdated selection gives null without a refusal; a leader that is found but
// may not be commanded is refused.
_OBJECT* actingLeader(const Request& r)
{
    return acting(r, hostPlayerLeader(r.slot));
}

// Points at the stored vector and not at a copy, so what a caller changes stays until the next
// change; null for a slot that is not valid.
CObjectVector* preselectionOf(int32_t slot)
{
    if (!netPlayerSlotValid(slot))
        return nullptr;
    return &selectionState().playerSelections[size_t(slot)];
}

// The valid objects of a reference vector, in its order.
std::vector<_OBJECT*> validMembers(const CObjectVector& vector)
{
    // The result is a separate list of pointers, so callers can lock, unlock or regroup the
    // objects, or change the selection, without disturbing the walk.
    std::vector<_OBJECT*> out;
    for (const _REFOBJ& ref : vector.entries())
        if (_OBJECT* object = validObject(ref.sObjNr, ref.lUniqueId))
            out.push_back(object);
    return out;
}

// Despite its name, sLockParty is compared with a player slot and not with a party; -1 means that
// nobody holds the object.
bool lockableBy(const _OBJECT* object, int16_t slot)
{
    return object->sLockParty == -1 || object->sLockParty == slot;
}

// Row 0 is not accepted as a type, and neither is an empty entry inside the table. The sign is
// tested first because the cast would turn a negative row into a huge index.
bool isTypeRow(int32_t type)
{
    return type > 0 && size_t(type) < g_itemDb.items.size() && g_itemDb.items[size_t(type)];
}

// The opcode is deduced from the message variable, so the layout that is read follows its declared
// type. Handlers return on false before they use a field of the message.
template <uint16_t Op>
bool readRequest(NetMsgContext& ctx, NetMsg<Op>& msg)
{
    return netmsgRead(ctx.msg, ctx.length, msg);
}

// Sends the request's own key back with the slot; the group, select and rectangle requests end
// with it once their selection and locks are in place.
void answerProcessed(int16_t slot, int32_t key)
{
    writeHostMessage(NetMsg<NETMSG_REQUESTPROCESSED>{slot, key});
}

// ---- interface commands ----

void onNewDestination(NetMsgContext& ctx)
{
    // With one group in the selection the order goes to the exact point with the modifiers. With
    // several, each group gets its own order with modifiers 0 and a point scattered around the
    // target.
    NetMsg<NETMSG_ITIF_NEWDESTINATION> m;
    const Request r = requestOf(ctx, NETMSG_ITIF_NEWDESTINATION);
    if (!readRequest(ctx, m) || !r.ownSlot(m.player))
        return;
    r.layer().netLog("NETMSG_ITIF_NEWDESTINATION          Player:%d KP:%d X:%d Y:%d\n", int(m.player),
                     int(m.modifiers), int(m.x), int(m.y));
    // The leader serves as a gate here: without one that may be commanded the request ends, even
    // if later entries of the selection could go. The orders themselves are given to the groups
    // collected below.
    if (!actingLeader(r))
        return;
    // One object per group of the selection, the groups nearest the point first.
    std::vector<_OBJECT*> groups;
    std::vector<_OBJECT*> seen;
    // Taking an object also marks its whole group as seen, so a group is ordered once. With A1 and
    // A2 in one group and B1 in another, the selection A1, A2, B1 gives the list A1, B1.
    for (_OBJECT* object : validMembers(*cui_joinSelection(r.slot))) {
        if (!cui_liveObject(object) || !hostMayCommand(r.party, object) ||
            std::find(seen.begin(), seen.end(), object) != seen.end())
            continue;
        for (_OBJECT* member : squadMembersOrSelf(object))
            seen.push_back(member);
        groups.push_back(object);
    }
    // The squared distance is enough for comparing and saves the root; a point 3 and 4 units away
    // counts as 25.
    const auto distance = [&m](const _OBJECT* o) {
        const double dx = double(objectMapX(*o)) - m.x;
        const double dy = double(objectMapY(*o)) - m.y;
        return dx * dx + dy * dy;
    };
    // The stable sort keeps the selection order for groups at equal distance, so the order of the
    // commands and of the random draws below does not depend on the sort's inner workings.
    std::stable_sort(groups.begin(), groups.end(),
                     [&distance](const _OBJECT* a, const _OBJECT* b) { return distance(a) < distance(b); });
    // The move timer is started just when several groups go together, and of those for the ones
    // whose main type passes the column test.
    if (groups.size() > 1) {
        for (_OBJECT* object : groups)
            if (do_squad_mainTypeHasCol31(object))
                object->timers[kGroupMoveTimer].start(kGroupMovePeriod, false);
    }
    // One group goes to the point itself, as the host's own click sends it, modifiers and all.
    if (groups.size() == 1) {
        CGroupCmdUtils::newDestination(groups.front(), uint32_t(m.modifiers), m.x, m.y, -1);
        return;
    }
    for (_OBJECT* object : groups) {
        // The cast to unsigned keeps the remainder from being negative. Were the spread 100, the
        // remainder would be 0 to 99 and the offset -50 to 49. Since y is drawn before x, swapping
        // the two lines would give other points from the same random sequence.
        const int32_t y = m.y + int32_t(uint32_t(zq::rand()) % kDestinationSpread) - kDestinationSpread / 2;
        const int32_t x = m.x + int32_t(uint32_t(zq::rand()) % kDestinationSpread) - kDestinationSpread / 2;
        CGroupCmdUtils::newDestination(object, 0, x, y, -1);
    }
}

void onNewDestinationLine(NetMsgContext& ctx)
{
    NetMsg<NETMSG_ITIF_NEWDESTINATION_LINE> m;
    const Request r = requestOf(ctx, NETMSG_ITIF_NEWDESTINATION_LINE);
    if (!readRequest(ctx, m) || !r.ownSlot(m.player))
        return;
    r.layer().netLog("NETMSG_ITIF_NEWDESTINATION_LINE     Player:%d X1:%d Y1:%d X2:%d Y2:%d\n", int(m.player),
                     int(m.x1), int(m.y1), int(m.x2), int(m.y2));
    // The line order goes to the leader alone; unlike the point order above, it does not split the
    // selection into groups here.
    if (_OBJECT* leader = actingLeader(r))
        CGroupCmdUtils::addNewDestinationLine(leader, m.x1, m.y1, m.x2, m.y2);
}

void onNewTarget(NetMsgContext& ctx)
{
    NetMsg<NETMSG_ITIF_NEWTARGET> m;
    const Request r = requestOf(ctx, NETMSG_ITIF_NEWTARGET);
    if (!readRequest(ctx, m) || !r.ownSlot(m.player))
        return;
    // The target has to be valid but not commandable, as it is usually someone else's object; the
    // right to command is asked of the leader below.
    _OBJECT* target = referenced(r, m.targetObjNr, m.targetUniqueId, "NETMSG_ITIF_NEWTARGET: uniqueid invalid...\n");
    if (!target)
        return;
    r.layer().netLog("NETMSG_ITIF_NEWTARGET                Player:%d <%d> UID:%d KP:%d\n", int(m.player),
                     int(m.targetObjNr), int(m.targetUniqueId), int(m.modifiers));
    _OBJECT* leader = actingLeader(r);
    // A leader with weapon type 0 is passed over without a refusal.
    if (leader && leader->sWeaponType != 0)
        CGroupCmdUtils::setNewTarget(leader, target, r.slot);
}

void onNewTargetCircle(NetMsgContext& ctx)
{
    NetMsg<NETMSG_ITIF_NEWTARGET_CIRCLE> m;
    const Request r = requestOf(ctx, NETMSG_ITIF_NEWTARGET_CIRCLE);
    if (!readRequest(ctx, m) || !r.ownSlot(m.player) || !r.value(m.party <= kPartyLast, m.party) ||
        !r.value(isTypeRow(m.type), m.type))
        return;
    // The party field goes on as a parameter of the order and need not be the sender's party.
    if (_OBJECT* leader = actingLeader(r))
        CGroupCmdUtils::addNewTargets(leader, m.x, m.y, m.radius, m.type, m.party, m.withArea != 0,
                                      uint32_t(m.modifiers));
}

void onFactoryDestination(NetMsgContext& ctx)
{
    NetMsg<NETMSG_ITIF_NEWFACTORYDESTINATION> m;
    const Request r = requestOf(ctx, NETMSG_ITIF_NEWFACTORYDESTINATION);
    if (!readRequest(ctx, m))
        return;
    // This message has no player field to compare, so the command check on the factory is what
    // ties the request to its sender.
    _OBJECT* factory = acting(r, referenced(r, m.factoryObjNr, m.uniqueId, nullptr));
    if (!factory)
        return;
    // The target is optional: validObject is used and not referenced, so a missing or outdated one
    // becomes null without a refusal or a log line. Note that the call below takes y before x.
    const _OBJECT* target = validObject(m.targetObjNr, m.targetUniqueId);
    CGroupCmdUtils::setObjectLong(m.y, m.x, factory, target);
}

void onBuildBuilding(NetMsgContext& ctx)
{
    NetMsg<NETMSG_ITIF_BUILDBUILDING> m;
    const Request r = requestOf(ctx, NETMSG_ITIF_BUILDBUILDING);
    if (!readRequest(ctx, m) || !r.ownSlot(m.player))
        return;
    // The row is tested first so that getTypeClass is not asked about a row outside the table.
    // Such a row gets class 0, which fails the test for 4 or 5 and is refused as a value.
    const int32_t typeClass = isTypeRow(m.buildingType) ? getTypeClass(m.buildingType) : 0;
    if (!r.value(typeClass == 4 || typeClass == 5, m.buildingType))
        return;
    // Just the low byte of the modifiers goes on: 0x104 becomes 0x04.
    if (_OBJECT* leader = actingLeader(r))
        CGroupCmdUtils::addBuildBuilding(leader, uint32_t(m.modifiers) & 0xFF, m.buildingType, m.x, m.y, false);
}

void onFountainToOccupy(NetMsgContext& ctx)
{
    NetMsg<NETMSG_ITIF_NEWFOUNTAINTOOCCUPY> m;
    const Request r = requestOf(ctx, NETMSG_ITIF_NEWFOUNTAINTOOCCUPY);
    if (!readRequest(ctx, m) || !r.ownSlot(m.player))
        return;
    // The resource is named by number alone and has to be live, not commandable; the leader who
    // goes there is checked for that.
    _OBJECT* resource = referencedByNumber(r, m.resourceObjNr);
    if (!resource)
        return;
    if (_OBJECT* leader = actingLeader(r))
        CGroupCmdUtils::addHarvest(leader, resource, m.modifiers);
}

void onTransporterToUnits(NetMsgContext& ctx)
{
    NetMsg<NETMSG_ITIF_TRANSPORTERTOUNITS> m;
    const Request r = requestOf(ctx, NETMSG_ITIF_TRANSPORTERTOUNITS);
    if (!readRequest(ctx, m) || !r.ownSlot(m.player))
        return;
    // The transporter is ordered too, so unlike the target of an attack it has to be the sender's
    // to command, as does the leader.
    _OBJECT* transporter = acting(r, referencedByNumber(r, m.transporterObjNr));
    if (!transporter)
        return;
    if (_OBJECT* leader = actingLeader(r))
        CGroupCmdUtils::addTransporterToUnits(m.x, m.y, uint32_t(m.modifiers), leader, transporter);
}

void onTransporterUnloading(NetMsgContext& ctx)
{
    NetMsg<NETMSG_ITIF_TRANSPORTERUNLOADING> m;
    const Request r = requestOf(ctx, NETMSG_ITIF_TRANSPORTERUNLOADING);
    if (!readRequest(ctx, m) || !r.ownSlot(m.player))
        return;
    if (_OBJECT* leader = actingLeader(r))
        CGroupCmdUtils::addUnitsUnload(leader);
}

void onExtractorToStation(NetMsgContext& ctx)
{
    NetMsg<NETMSG_ITIF_EXTRACTORTOSTATION> m;
    const Request r = requestOf(ctx, NETMSG_ITIF_EXTRACTORTOSTATION);
    if (!readRequest(ctx, m) || !r.ownSlot(m.player))
        return;
    // The station needs a valid reference, not the right to command it. The null text means that
    // an outdated reference is dropped without a log line.
    _OBJECT* station = referenced(r, m.stationObjNr, m.uniqueId, nullptr);
    if (!station)
        return;
    if (_OBJECT* leader = actingLeader(r))
        CGroupCmdUtils::addExtractorToStation(leader, station, m.value);
}

void onWaitForOthers(NetMsgContext& ctx)
{
    NetMsg<NETMSG_ITIF_WAITFOROTHERS> m;
    const Request r = requestOf(ctx, NETMSG_ITIF_WAITFOROTHERS);
    if (!readRequest(ctx, m) || !r.ownSlot(m.player))
        return;
    if (_OBJECT* leader = actingLeader(r))
        CGroupCmdUtils::addWaitForOthers(leader);
}

// The five requests that name a building, transporter, hub or unit by reference and the player's
// leader as the one who goes.
template <uint16_t Op>
void onLeaderWithObject(NetMsgContext& ctx)
{
    NetMsg<Op> m;
    const Request r = requestOf(ctx, Op);
    if (!readRequest(ctx, m) || !r.ownSlot(m.player))
        return;
    // The messages name their object number differently, so the field is chosen at compile time.
    // With if constexpr in a template the branches not taken are not instantiated, which is why
    // they may name fields that this message lacks.
    const auto [number, uniqueId] = [&m] {
        if constexpr (Op == NETMSG_ITIF_CONTINUEBUILDING || Op == NETMSG_ITIF_DECONSTRUCT)
            return std::pair<int32_t, int32_t>{m.buildingObjNr, m.uniqueId};
        else if constexpr (Op == NETMSG_ITIF_REPAIRUNIT)
            return std::pair<int32_t, int32_t>{m.unitObjNr, m.uniqueId};
        else
            return std::pair<int32_t, int32_t>{m.transporterObjNr, m.uniqueId};
    }();
    // Stays null for NETMSG_ITIF_CONTINUEBUILDING, whose outdated references are therefore dropped
    // without a log line.
    const char* text = nullptr;
    if constexpr (Op == NETMSG_ITIF_DECONSTRUCT)
        text = "NETMSG_ITIF_DECONSTRUCT: uniqueid invalid...\n";
    else if constexpr (Op == NETMSG_ITIF_ENTERTRANSPORTER)
        text = "NETMSG_ITIF_ENTERTRANSPORTER: uniqueid invalid...\n";
    else if constexpr (Op == NETMSG_ITIF_ENTERHUB)
        text = "NETMSG_ITIF_ENTERHUB: uniqueid invalid...\n";
    else if constexpr (Op == NETMSG_ITIF_REPAIRUNIT)
        text = "NETMSG_ITIF_REPAIRUNIT: uniqueid invalid...\n";
    // The named object has to be valid but may belong to anyone as far as this check goes; the
    // command right is asked of the leader.
    _OBJECT* other = referenced(r, number, uniqueId, text);
    if (!other)
        return;
    _OBJECT* leader = actingLeader(r);
    if (!leader)
        return;
    const auto keys = uint32_t(m.modifiers);
    // The builders take the leader, the other object and the keys in different orders. Leader and
    // object have the same pointer type, so a swapped pair would still compile and order the wrong
    // unit.
    if constexpr (Op == NETMSG_ITIF_CONTINUEBUILDING)
        CGroupCmdUtils::addContinueBuilding(other, keys, leader);
    else if constexpr (Op == NETMSG_ITIF_DECONSTRUCT)
        CGroupCmdUtils::addDeconstruct(keys, leader, other);
    else if constexpr (Op == NETMSG_ITIF_ENTERTRANSPORTER)
        CGroupCmdUtils::addEnterTransporter(leader, other, keys);
    else if constexpr (Op == NETMSG_ITIF_ENTERHUB)
        CGroupCmdUtils::addEnterHub(leader, other, keys);
    else
        CGroupCmdUtils::addRepairUnit(other, keys, leader);
}

// ---- selection requests ----

// The valid objects of the player's preselection that the player may take: its own or allied and
// not held by another player.
std::vector<_OBJECT*> takeablePreselection(const Request& r)
{
    // This just filters and changes no lock; the handlers lock afterwards through lockSelection,
    // once the selection is complete.
    std::vector<_OBJECT*> out;
    for (_OBJECT* object : validMembers(*preselectionOf(r.slot)))
        if (lockableBy(object, r.slot) && cui_liveObject(object) && hostMayCommand(r.party, object))
            out.push_back(object);
    return out;
}

void lockSelection(const Request& r)
{
    // Objects the slot already holds are skipped, so setObjectLockParty runs for actual changes
    // only.
    for (_OBJECT* object : validMembers(*cui_joinSelection(r.slot)))
        if (object->sLockParty != r.slot)
            setObjectLockParty(object, r.slot);
}

void onGroupObjects(NetMsgContext& ctx)
{
    // Adds to the present group and selection, where the select and rectangle requests replace the
    // selection. It needs a leader, so a selection must exist beforehand.
    NetMsg<NETMSG_GROUPOBJECTS> m;
    const Request r = requestOf(ctx, NETMSG_GROUPOBJECTS);
    if (!readRequest(ctx, m) || !r.ownSlot(m.player))
        return;
    _OBJECT* leader = actingLeader(r);
    if (!leader)
        return;
    const std::vector<_OBJECT*> takeable = takeablePreselection(r);
    if (takeable.empty())
        return;
    // Of the preselection just the last takeable object counts: from 5, 9 and 12 it is 12 that
    // joins, and its group members enter the selection with it.
    _OBJECT* last = takeable.back();
    r.layer().netLog("NETMSG_GROUPOBJECTS                 Player:%d <%d> UID:%d \n", int(m.player),
                     int(last->sObjNr), int(last->lUniqueId));
    CObjectVector& selection = *cui_joinSelection(r.slot);
    // The group of the last object is read here, before the join below changes which group that
    // object is in.
    for (_OBJECT* member : squadMembersOrSelf(last))
        if (cui_liveObject(member))
            selection.add(member);
    const std::vector<_OBJECT*> squad = squadMembersOrSelf(leader);
    // An object already in the leader's group is not appended a second time; the selection, locks
    // and answer follow in either case.
    if (std::find(squad.begin(), squad.end(), last) == squad.end()) {
        // Lives to the end of this block, so it spans the append and is gone before the locks are
        // set.
        CJoinInProgress joining;
        appendToCmdGroup(last, leader, false, true, true);
    }
    // Comes after the selection has been extended, because lockSelection walks the stored
    // selection and would miss objects added later.
    lockSelection(r);
    answerProcessed(m.player, m.key);
}

void onSelectObject(NetMsgContext& ctx)
{
    NetMsg<NETMSG_SELECTOBJECT> m;
    const Request r = requestOf(ctx, NETMSG_SELECTOBJECT);
    if (!readRequest(ctx, m) || !r.ownSlot(m.player))
        return;
    r.layer().netLog("NETMSG_SELECTOBJECT Player:%d\n", int(m.player));
    CObjectVector& selection = *cui_joinSelection(r.slot);
    // The new selection is made up of the takeable objects themselves: group members are not added
    // and no group is changed. If nothing is takeable, the selection ends empty and the request is
    // still answered.
    selection.clear();
    for (_OBJECT* object : takeablePreselection(r))
        selection.add(object);
    lockSelection(r);
    answerProcessed(m.player, m.key);
}

void onRectSelect(NetMsgContext& ctx)
{
    // Forms one new group out of the takeable objects: members are told first, then the objects
    // leave their old groups, join the first of them and become the selection. That order matters,
    // as each step reads the grouping the one before it left.
    NetMsg<NETMSG_ITIF_RECTSELECT> m;
    const Request r = requestOf(ctx, NETMSG_ITIF_RECTSELECT);
    if (!readRequest(ctx, m) || !r.ownSlot(m.player))
        return;
    r.layer().netLog("NETMSG_ITIF_RECTSELECT                   Player:%d\n", int(m.player));
    // The objects with every member of their groups.
    std::vector<_OBJECT*> collected;
    // Kept as a list for the whole handler, so the events, releases and joins below work on the
    // same objects in the same order.
    const std::vector<_OBJECT*> takeable = takeablePreselection(r);
    for (_OBJECT* object : takeable) {
        for (_OBJECT* member : squadMembersOrSelf(object)) {
            // Two takeable objects of one group would both bring in the whole group; the search
            // keeps each member once, so the event is fired on it once.
            if (cui_liveObject(member) && std::find(collected.begin(), collected.end(), member) == collected.end())
                collected.push_back(member);
        }
    }
    // Runs while the old groups still stand, so members that were not picked themselves get the
    // event too.
    for (_OBJECT* object : collected) {
        r.layer().netLog("%d ", int(object->sObjNr));
        do_event_fire(object, kEventSquadForming, false);
    }
    // An empty rectangle is answered but leaves the old selection and groups as they were.
    if (takeable.empty()) {
        answerProcessed(m.player, m.key);
        return;
    }
    // The objects are tested for life again here and below, since the list was made before the
    // events and releases ran.
    for (_OBJECT* object : takeable)
        if (cui_liveObject(object))
            releaseFromCmdGroup(object);
    // The first takeable object leads the new group. If it is no longer live, no group is formed
    // and the selection is left empty, but the answer is still sent.
    _OBJECT* leader = cui_liveObject(takeable.front());
    CObjectVector& selection = *cui_joinSelection(r.slot);
    selection.clear();
    if (leader) {
        CJoinInProgress joining;
        for (_OBJECT* object : takeable)
            if (cui_liveObject(object) && object != leader)
                appendToCmdGroup(object, leader, false, true, true);
        // Filled from the group after the joins and not from the takeable list, so the selection
        // matches the group that really came about, leader included.
        for (_OBJECT* member : squadMembersOrSelf(leader))
            selection.add(member);
        lockSelection(r);
        if (_OBJEXT* ext = getObjExt(leader)) {
            // The group's last position starts at where the leader stands now, together with a
            // fixed heading and a width read from the type table.
            objExtSetLastPos(ext, int32_t(objectMapX(*leader)), int32_t(objectMapY(*leader)));
            objExtSetAngle(ext, kFormedHeading);
            ext->sFormationWidth = int16_t(typeLong(leader->sGroup, kColFormation, 1));
        }
    }
    answerProcessed(m.player, m.key);
}

void onDeselect(NetMsgContext& ctx)
{
    NetMsg<NETMSG_ITIF_DESELECT> m;
    const Request r = requestOf(ctx, NETMSG_ITIF_DESELECT);
    if (!readRequest(ctx, m) || !r.ownSlot(m.player))
        return;
    CObjectVector& selection = *cui_joinSelection(r.slot);
    for (_OBJECT* object : validMembers(selection)) {
        // An object in the selection that another slot holds, or nobody, keeps its lock state and
        // causes no message.
        if (object->sLockParty != r.slot)
            continue;
        object->sLockParty = -1;
        writeHostMessage(NetMsg<NETMSG_UNLOCKOBJECT>{object->sObjNr, object->lUniqueId});
    }
    // The whole selection goes, including the entries skipped above and outdated references that
    // validMembers left out.
    selection.clear();
}

void onSquadStop(NetMsgContext& ctx)
{
    NetMsg<NETMSG_SQUADSTOP> m;
    const Request r = requestOf(ctx, NETMSG_SQUADSTOP);
    if (!readRequest(ctx, m) || !r.ownSlot(m.player))
        return;
    if (_OBJECT* leader = actingLeader(r))
        do_squad_stop(leader);
}

void onSquadAction(NetMsgContext& ctx)
{
    NetMsg<NETMSG_SQUADACTION> m;
    const Request r = requestOf(ctx, NETMSG_SQUADACTION);
    // The action has to be 1 to 4; the flag may be any number and is reduced to 0 or 1 below.
    if (!readRequest(ctx, m) || !r.ownSlot(m.player) || !r.value(m.action >= 1 && m.action <= 4, m.action))
        return;
    if (_OBJECT* leader = actingLeader(r))
        do_squad_action(leader, m.action, m.flag != 0 ? 1 : 0, true);
}

void onClientPreselect(NetMsgContext& ctx)
{
    NetMsg<NETMSG_CLIENTPRESELECT> m;
    const Request r = requestOf(ctx, NETMSG_CLIENTPRESELECT);
    if (!readRequest(ctx, m) || !r.ownSlot(m.player))
        return;
    CObjectVector& preselection = *preselectionOf(r.slot);
    // The message replaces the preselection as a whole. Outdated references are left out silently,
    // so the stored list can be shorter than the one sent.
    preselection.clear();
    // Limits the refusals to one for each message: three hostile references are all left out, but
    // the sender is told of the first.
    bool refused = false;
    for (const NetObjRef& ref : m.refs.items) {
        _OBJECT* object = validObject(ref.objNr, ref.uniqueId);
        if (!object)
            continue;
        // Just hostile objects are turned away at this point. Whether the player may command and
        // lock an object is asked later, when takeablePreselection reads the list.
        if (r.party >= 0 && isPartyHostile(r.party, object->sParty)) {
            if (!refused)
                r.refuse("object %d not commandable", int(object->sObjNr));
            refused = true;
            continue;
        }
        preselection.add(object);
    }
}

void onTellViewport(NetMsgContext& ctx)
{
    NetMsg<NETMSG_CLIENTTELLVIEWPORT> m;
    const Request r = requestOf(ctx, NETMSG_CLIENTTELLVIEWPORT);
    // Matching the sender is not enough for an index, so the slot is also tested for being a valid
    // player slot before the session's players are accessed.
    if (!readRequest(ctx, m) || !r.ownSlot(m.slot) || !netPlayerSlotValid(m.slot))
        return;
    r.layer().session().players[size_t(m.slot)].viewRect = {m.x1, m.y1, m.x2, m.y2};
}

// ---- object requests ----

void onUnlockObject(NetMsgContext& ctx)
{
    NetMsg<NETMSG_UNLOCKOBJECT> m;
    const Request r = requestOf(ctx, NETMSG_UNLOCKOBJECT);
    if (!readRequest(ctx, m))
        return;
    _OBJECT* object = referenced(r, m.hostObjNr, m.uniqueId, "NETMSG_UNLOCKOBJECT: uniqueid invalid...\n");
    if (!object)
        return;
    // The test is for the lock and not for the right to command: an allied object held by another
    // player cannot be freed by this request.
    if (object->sLockParty != r.slot) {
        r.refuse("object %d not commandable", int(object->sObjNr));
        return;
    }
    object->sLockParty = -1;
    // Sent out again with the same number and id once the lock is gone, as onDeselect does for
    // each object it frees.
    writeHostMessage(NetMsg<NETMSG_UNLOCKOBJECT>{m.hostObjNr, m.uniqueId});
}

void onAddObject(NetMsgContext& ctx)
{
    NetMsg<NETMSG_ADDOBJECT> m;
    const Request r = requestOf(ctx, NETMSG_ADDOBJECT);
    if (!readRequest(ctx, m) || !r.value(m.party >= 0 && m.party <= kPartyLast, m.party) ||
        !r.value(isTypeRow(m.type), m.type))
        return;
    // Creation can give null, so the state from the message is set just when there is an object.
    if (_OBJECT* object = createMainObject(objectWorld(), m.party, int16_t(m.type), m.x, m.y))
        object->sState = m.state;
}

void onDestroyObject(NetMsgContext& ctx)
{
    NetMsg<NETMSG_DESTROYOBJECT> m;
    const Request r = requestOf(ctx, NETMSG_DESTROYOBJECT);
    if (!readRequest(ctx, m))
        return;
    _OBJECT* object = referenced(r, m.objNr, m.uniqueId, nullptr);
    if (!object || !cui_liveObject(object))
        return;
    // The damage equals the object's full energy, capped because the parameter has 16 bits: 40000
    // would wrap to -25536 in the cast below.
    const int32_t damage = std::min(do_obj_getMaxEnergy(object), 32767);
    do_obj_applyDamage(int16_t(damage), nullptr, object, 1.0f);
    do_obj_checkDestroyed(object);
}

void onAddUnitToBuildList(NetMsgContext& ctx)
{
    NetMsg<NETMSG_ADDUNIT2BUILDLIST> m;
    const Request r = requestOf(ctx, NETMSG_ADDUNIT2BUILDLIST);
    if (!readRequest(ctx, m))
        return;
    _OBJECT* object = acting(r, referencedByNumber(r, m.hostObjNr));
    // The object comes first in the condition, so a request that already failed on its object gets
    // no second refusal for its type.
    if (!object || !r.value(isTypeRow(m.unitType), m.unitType))
        return;
    // Only what the object's menu sells, and what the party may build.
    if (!commandMenuSells(object, m.unitType)) {
        r.refuse("type %d not in the object's menu", int(m.unitType));
        return;
    }
    // Asks for the object's party and not the sender's, which differ when an ally's object is
    // ordered. A type that is not enabled is dropped without a refusal.
    if (!isTypeItemEnabled(m.unitType, object->sParty))
        return;
    // The purchase the host's own click makes: a free unit first, else the price and the supply.
    buyUnitForObject(m.unitType, object);
}

void onSubUnitFromBuildList(NetMsgContext& ctx)
{
    NetMsg<NETMSG_SUBUNITFROMBUILDLIST> m;
    const Request r = requestOf(ctx, NETMSG_SUBUNITFROMBUILDLIST);
    if (!readRequest(ctx, m))
        return;
    _OBJECT* object = acting(r, referencedByNumber(r, m.hostObjNr));
    // Cancelling asks for a real type row but not for the menu or the enabled state, which count
    // when a unit is bought.
    if (object && r.value(isTypeRow(m.unitType), m.unitType))
        cancelBuildListUnit(object, m.unitType);
}

void onPreferredTargetGroup(NetMsgContext& ctx)
{
    NetMsg<NETMSG_SETPREFERREDTARGETGROUP> m;
    const Request r = requestOf(ctx, NETMSG_SETPREFERREDTARGETGROUP);
    if (!readRequest(ctx, m))
        return;
    if (_OBJECT* object =
            acting(r, referenced(r, m.hostObjNr, m.uniqueId, "NETMSG_SETPREFERREDTARGETGROUP: uniqueid invalid...\n")))
        do_obj_setPreferredTargetGroup(m.group, object, false);
}

void onBuyUpgrade(NetMsgContext& ctx)
{
    NetMsg<NETMSG_BUYUPGRADE> m;
    const Request r = requestOf(ctx, NETMSG_BUYUPGRADE);
    if (!readRequest(ctx, m))
        return;
    _OBJECT* object = acting(r, referenced(r, m.objNr, m.uniqueId, "NETMSG_BYUPGRADE: uniqueid invalid...\n"));
    // The upgrade is named by its item row, so it goes through the same row test as a unit type.
    if (object && r.value(isTypeRow(m.upgrade), m.upgrade))
        CGroupCmdUtils::buyUpgrade(m.upgrade, object, true);
}

template <uint16_t Op>
void onGroundTargetOrLine(NetMsgContext& ctx)
{
    // Both messages have the same fields and checks; they differ in the log text and in the call
    // at the end, which is picked at compile time.
    NetMsg<Op> m;
    const Request r = requestOf(ctx, Op);
    if (!readRequest(ctx, m))
        return;
    const char* text = Op == NETMSG_SETGROUNDTARGET ? "NETMSG_SETGROUNDTARGET: uniqueid invalid...\n"
                                                    : "NETMSG_SETGROUNDLINE: uniqueid invalid...\n";
    _OBJECT* object = acting(r, referenced(r, m.hostObjNr, m.uniqueId, text));
    if (!object)
        return;
    if constexpr (Op == NETMSG_SETGROUNDTARGET)
        do_obj_setGroundTarget(m.mode, object, int16_t(m.x), int16_t(m.y), false);
    else
        do_obj_setGroundLine(m.mode, object, int16_t(m.x), int16_t(m.y), false);
}

void onPreferredTarget(NetMsgContext& ctx)
{
    NetMsg<NETMSG_SETPREFERREDTARGET> m;
    const Request r = requestOf(ctx, NETMSG_SETPREFERREDTARGET);
    if (!readRequest(ctx, m))
        return;
    const char* text = "NETMSG_SETPREFERREDTARGET: uniqueid invalid...\n";
    _OBJECT* object = acting(r, referenced(r, m.hostObjNr, m.uniqueId, text));
    if (!object)
        return;
    // The number -1 means that the preferred target is to be cleared. It has to be caught before
    // the lookup below, which would refuse -1 as out of range.
    if (m.targetHostObjNr == -1) {
        do_obj_setPreferredTarget(nullptr, object, false);
        return;
    }
    // The target just has to be valid; the right to command was asked of the object that is to aim
    // at it.
    if (_OBJECT* target = referenced(r, m.targetHostObjNr, m.targetUniqueId, text))
        do_obj_setPreferredTarget(target, object, false);
}

void onCancelUpgrade(NetMsgContext& ctx)
{
    NetMsg<NETMSG_CANCELUPGRADE> m;
    const Request r = requestOf(ctx, NETMSG_CANCELUPGRADE);
    if (!readRequest(ctx, m))
        return;
    // No text is given, so an outdated reference ends the request without a log line.
    _OBJECT* object = acting(r, referenced(r, m.objNr, m.uniqueId, nullptr));
    if (object && r.value(isTypeRow(m.upgrade), m.upgrade))
        CGroupCmdUtils::cancelUpgrade(m.upgrade, object);
}

void onVisibleForParty(NetMsgContext& ctx)
{
    NetMsg<NETMSG_SETVISIBLEFORPARTY> m;
    const Request r = requestOf(ctx, NETMSG_SETVISIBLEFORPARTY);
    if (!readRequest(ctx, m))
        return;
    _OBJECT* object = referenced(r, m.objNr, m.uniqueId, "NETMSG_SETVISIBLEFORPARTY: uniqueid invalid...\n");
    // The nine visibility bytes take parties 0 to 8 only.
    if (!object || !r.value(m.party >= 0 && m.party <= kPartyLast, m.party))
        return;
    // Stores 0 or 1 whatever non-zero number was sent. The index is within bounds because of the
    // party test above.
    object->partyVisibility[size_t(m.party)] = m.visible != 0 ? 1 : 0;
}

void onSwitchAlternateMode(NetMsgContext& ctx)
{
    NetMsg<NETMSG_SWITCHALTERNATEMODE> m;
    const Request r = requestOf(ctx, NETMSG_SWITCHALTERNATEMODE);
    if (!readRequest(ctx, m))
        return;
    if (_OBJECT* object =
            acting(r, referenced(r, m.objNr, m.uniqueId, "NETMSG_SWITCHALTERNATEMODE: uniqueid invalid...\n")))
        setOperatingMode(m.mode != 0 ? 1 : 0, object);
}

void onReleaseSquad(NetMsgContext& ctx)
{
    NetMsg<NETMSG_RELEASESQUAD> m;
    const Request r = requestOf(ctx, NETMSG_RELEASESQUAD);
    if (!readRequest(ctx, m))
        return;
    _OBJECT* object = acting(r, referenced(r, m.objNr, m.uniqueId, "NETMSG_RELEASESQUAD: uniqueid invalid...\n"));
    // What the squad panel runs on the host: the first group of the held objects.
    if (object && r.value(m.vector <= 2, m.vector))
        do_col_releaseGroup(object, 0);
}

void onClickSpecialAction(NetMsgContext& ctx)
{
    NetMsg<NETMSG_CLICKSPECIALACTION> m;
    const Request r = requestOf(ctx, NETMSG_CLICKSPECIALACTION);
    if (!readRequest(ctx, m))
        return;
    // The object itself is named and checked, so the sender's selection and leader play no part in
    // this request.
    if (_OBJECT* object =
            acting(r, referenced(r, m.objNr, m.uniqueId, "NETMSG_CLICKSPECIALACTION: uniqueid invalid...\n")))
        do_obj_request(object, nullptr, kRequestSpecialAction, m.parameter);
}

void onBuySiloRocket(NetMsgContext& ctx)
{
    NetMsg<NETMSG_BUYSILOROCKET> m;
    const Request r = requestOf(ctx, NETMSG_BUYSILOROCKET);
    // No object is named, so the sender is checked by party: the field must equal the party of the
    // sending slot, and an allied party is refused.
    if (readRequest(ctx, m) && r.value(int32_t(m.party) == r.party, m.party))
        do_silo_buyRocket(m.party);
}

void onReleaseAllUnits(NetMsgContext& ctx)
{
    NetMsg<NETMSG_RELEASEALLUNITS> m;
    const Request r = requestOf(ctx, NETMSG_RELEASEALLUNITS);
    if (!readRequest(ctx, m))
        return;
    if (_OBJECT* object =
            acting(r, referenced(r, m.objNr, m.uniqueId, "NETMSG_RELEASEALLUNITS: uniqueid invalid...\n")))
        do_col_moveByRequest(object);
}

void onDeconstructBuilding(NetMsgContext& ctx)
{
    // Acts on the building itself and needs no leader, unlike NETMSG_ITIF_DECONSTRUCT, which gives
    // the order to the sender's leader.
    NetMsg<NETMSG_DECONSTRUCTBUILDING> m;
    const Request r = requestOf(ctx, NETMSG_DECONSTRUCTBUILDING);
    if (!readRequest(ctx, m))
        return;
    if (_OBJECT* object =
            acting(r, referenced(r, m.objNr, m.uniqueId, "NETMSG_DECONSTRUCTBUILDING: uniqueid invalid...\n")))
        do_obj_deconstruct(object);
}

void onConvertResources(NetMsgContext& ctx)
{
    NetMsg<NETMSG_CONVERTRESOURCES> m;
    const Request r = requestOf(ctx, NETMSG_CONVERTRESOURCES);
    if (!readRequest(ctx, m))
        return;
    _OBJECT* object = acting(r, referenced(r, m.objNr, m.uniqueId, "NETMSG_CONVERTRESOURCES: uniqueid invalid...\n"));
    // The kind is tested after the object, so a failed object check is not followed by a refusal
    // for the kind.
    if (object && r.value(m.kind <= 2, m.kind))
        do_obj_refine(object, m.kind, m.amount);
}

}  // namespace

// Walks the selection in order and gives the first entry whose object still has the recorded
// unique id. Outdated entries are passed over but not removed: if the first of three has gone, the
// second leads. The caller still has to check life and command rights, as acting does.
_OBJECT* hostPlayerLeader(int32_t slot)
{
    CObjectVector* selection = cui_joinSelection(slot);
    if (!selection)
        return nullptr;
    for (const _REFOBJ& ref : selection->entries()) {
        if (ref.sObjNr == -1)
            continue;
        _OBJECT* object = objectWorld().mainObject(ref.sObjNr);
        // The test against -1 keeps an object without an id from matching a reference that has
        // none either.
        if (object && object->lUniqueId != -1 && object->lUniqueId == ref.lUniqueId)
            return object;
    }
    return nullptr;
}

// Decides for the request handlers who may give orders: the object's own party, or one whose
// relation to it is kSelf or allied. A null object or a party outside 0 to 8, such as the -1 of a
// sender without a valid slot, gets false.
bool hostMayCommand(int32_t party, const _OBJECT* object)
{
    if (!object || party < 0 || party > kPartyLast)
        return false;
    if (object->sParty == party)
        return true;
    // The relation is looked up from the commanding party towards the owner; the range test above
    // has to come first because the party is a key into the table.
    const uint8_t relation = g_partyRelations.get(party, object->sParty);
    return relation == CPartyRelations::kSelf || relation == kRelationAllied;
}

// Binds each opcode to its handler in the host family of the layer's dispatcher. An opcode and its
// handler have to match, because the handler fixes the message layout it reads and the opcode it
// reports in refusals.
void installHostRequests(CNetMsgLayer& layer)
{
    CNetMsgDispatcher& d = layer.dispatcher();
    const NetFamily h = NetFamily::Host;
    d.setAction(h, NETMSG_ITIF_NEWDESTINATION, &onNewDestination);
    d.setAction(h, NETMSG_ITIF_NEWDESTINATION_LINE, &onNewDestinationLine);
    d.setAction(h, NETMSG_ITIF_NEWTARGET, &onNewTarget);
    d.setAction(h, NETMSG_ITIF_NEWTARGET_CIRCLE, &onNewTargetCircle);
    d.setAction(h, NETMSG_ITIF_NEWFACTORYDESTINATION, &onFactoryDestination);
    d.setAction(h, NETMSG_ITIF_BUILDBUILDING, &onBuildBuilding);
    d.setAction(h, NETMSG_ITIF_NEWFOUNTAINTOOCCUPY, &onFountainToOccupy);
    d.setAction(h, NETMSG_ITIF_TRANSPORTERTOUNITS, &onTransporterToUnits);
    d.setAction(h, NETMSG_ITIF_TRANSPORTERUNLOADING, &onTransporterUnloading);
    d.setAction(h, NETMSG_ITIF_EXTRACTORTOSTATION, &onExtractorToStation);
    d.setAction(h, NETMSG_ITIF_WAITFOROTHERS, &onWaitForOthers);
    // The shared template is bound once for each opcode, with the same opcode as its argument,
    // since that argument selects the fields, the log text and the order.
    d.setAction(h, NETMSG_ITIF_CONTINUEBUILDING, &onLeaderWithObject<NETMSG_ITIF_CONTINUEBUILDING>);
    d.setAction(h, NETMSG_ITIF_DECONSTRUCT, &onLeaderWithObject<NETMSG_ITIF_DECONSTRUCT>);
    d.setAction(h, NETMSG_ITIF_ENTERTRANSPORTER, &onLeaderWithObject<NETMSG_ITIF_ENTERTRANSPORTER>);
    d.setAction(h, NETMSG_ITIF_ENTERHUB, &onLeaderWithObject<NETMSG_ITIF_ENTERHUB>);
    d.setAction(h, NETMSG_ITIF_REPAIRUNIT, &onLeaderWithObject<NETMSG_ITIF_REPAIRUNIT>);

    d.setAction(h, NETMSG_GROUPOBJECTS, &onGroupObjects);
    d.setAction(h, NETMSG_SELECTOBJECT, &onSelectObject);
    d.setAction(h, NETMSG_ITIF_RECTSELECT, &onRectSelect);
    d.setAction(h, NETMSG_ITIF_DESELECT, &onDeselect);
    d.setAction(h, NETMSG_SQUADSTOP, &onSquadStop);
    d.setAction(h, NETMSG_SQUADACTION, &onSquadAction);
    d.setAction(h, NETMSG_CLIENTPRESELECT, &onClientPreselect);
    d.setAction(h, NETMSG_CLIENTTELLVIEWPORT, &onTellViewport);

    // From here on most requests name their object themselves instead of going through the
    // sender's leader.
    d.setAction(h, NETMSG_UNLOCKOBJECT, &onUnlockObject);
    d.setAction(h, NETMSG_ADDOBJECT, &onAddObject);
    d.setAction(h, NETMSG_DESTROYOBJECT, &onDestroyObject);
    d.setAction(h, NETMSG_ADDUNIT2BUILDLIST, &onAddUnitToBuildList);
    d.setAction(h, NETMSG_SUBUNITFROMBUILDLIST, &onSubUnitFromBuildList);
    d.setAction(h, NETMSG_SETPREFERREDTARGETGROUP, &onPreferredTargetGroup);
    d.setAction(h, NETMSG_BUYUPGRADE, &onBuyUpgrade);
    d.setAction(h, NETMSG_SETGROUNDTARGET, &onGroundTargetOrLine<NETMSG_SETGROUNDTARGET>);
    d.setAction(h, NETMSG_SETGROUNDLINE, &onGroundTargetOrLine<NETMSG_SETGROUNDLINE>);
    d.setAction(h, NETMSG_SETPREFERREDTARGET, &onPreferredTarget);
    d.setAction(h, NETMSG_CANCELUPGRADE, &onCancelUpgrade);
    d.setAction(h, NETMSG_SETVISIBLEFORPARTY, &onVisibleForParty);
    d.setAction(h, NETMSG_SWITCHALTERNATEMODE, &onSwitchAlternateMode);
    d.setAction(h, NETMSG_RELEASESQUAD, &onReleaseSquad);
    d.setAction(h, NETMSG_CLICKSPECIALACTION, &onClickSpecialAction);
    d.setAction(h, NETMSG_BUYSILOROCKET, &onBuySiloRocket);
    d.setAction(h, NETMSG_RELEASEALLUNITS, &onReleaseAllUnits);
    d.setAction(h, NETMSG_DECONSTRUCTBUILDING, &onDeconstructBuilding);
    d.setAction(h, NETMSG_CONVERTRESOURCES, &onConvertResources);
}

}  // namespace zq
