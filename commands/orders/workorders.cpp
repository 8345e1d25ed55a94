// The work, attack and transport orders: building, continuing, repairing and deconstructing,
// harvesting and delivering, marking targets, fetching, unloading and entering transporters and
// hubs, each a fixed block of commands appended to the object's (squad's) list.
#include "commands/orders/groupcmdutils.h"

#include "behaviour/drawing/screengeometry.h"
#include "behaviour/economy/extractor.h"
#include "behaviour/economy/price.h"
#include "behaviour/economy/resnetworks.h"
#include "behaviour/handlers/objectrequests.h"
#include "behaviour/orders/squadorders.h"
#include "behaviour/party/party.h"
#include "behaviour/party/partyrecords.h"
#include "behaviour/state/dme.h"
#include "behaviour/state/objectpredicates.h"
#include "behaviour/state/objecttimers.h"
#include "behaviour/weapons/groundtargets.h"
#include "behaviour/weapons/preferredtargets.h"
#include "commands/orders/buildrefusal.h"
#include "commands/orders/movementplanning.h"
#include "commands/netmsg.h"
#include "movement/formation.h"
#include "objects/messages/objectmessages.h"
#include "objects/orders/cmdgroups.h"
#include "objects/orders/commandlists.h"
#include "objects/queries/areaqueries.h"
#include "objects/records/objext.h"
#include "objects/records/typeprops.h"
#include "objects/world/objectptrs.h"
#include "objects/world/objectworld.h"
#include "objects/world/partyrelations.h"
#include "zqgen_lib/itemdb/idbhelpers.h"

#include <cmath>
#include <string>
#include <vector>

namespace zq {

namespace {

constexpr int32_t kUnset = kCmdParamUnset;
constexpr int32_t kColLeadsSquad = 102;
constexpr int32_t kColWeaponKind = 338;
constexpr int32_t kColEntryTimes = 346;
constexpr int32_t kColApproach = 441;
constexpr int32_t kColTargetGroup = 454;
// The least distance kept by approachDistance(), and the fixed distance in addDeconstruct(), which
// does not ask the type's column.
constexpr int32_t kMinApproach = 128;
constexpr int32_t kWaitTicks = 10000;
constexpr int32_t kWorkPause = 500;
constexpr int32_t kStationRange = 500;
constexpr int32_t kStationQueueWait = 4000;
constexpr int32_t kResourceApproach = 32;
constexpr int32_t kHubEntryDistance = 50;
constexpr int32_t kTransporterReach = 128;
constexpr int32_t kStepDown = 128;
constexpr int16_t kGroundTargetRadius = 256;
constexpr int16_t kMarkerRow = 1081;
constexpr int16_t kMarkerConfirmed = 341;
constexpr int16_t kMarkerFirst = 342;
constexpr int32_t kEventEnterTransporter = 379;
constexpr int32_t kTransporterTimer = 0;
constexpr uint32_t kBuildProbeOptions = 0x100;
constexpr uint32_t kTransportListFlags = 16;
constexpr int16_t kTypeBuildbot = 1;
constexpr int16_t kTypeBuilderWithModes = 324;
constexpr const char* kSiteVariant = "01";
// Why the last addBuildBuilding placed no site (None when it did).
BuildRefusal g_lastBuildRefusal = BuildRefusal::None;

// (-1, -1) means that no point was given: a Put without a point passes it on as the two creation
// parameters.
struct Point {
    int32_t x = -1;
    int32_t y = -1;
};

Point at(const _OBJECT& object)
{
    return {int32_t(objectMapX(object)), int32_t(objectMapY(object))};
}

// The start of the next block. The orders read it before their block's first Put, because the
// commands they append lengthen the list.
Point listEnd(_OBJECT* object)
{
    Point p;
    CGroupCmdUtils::getListEndPos(object, p.x, p.y);
    return p;
}

// The unit vector from one point to another; none when they coincide.
struct Direction {
    float x = 0.0f;
    float y = 0.0f;
};

// Coinciding points give (0, 0) instead of a division by zero. along() then returns its point
// unchanged, so the computed destination is the place itself.
Direction toward(Point from, Point to)
{
    const float dx = float(to.x - from.x);
    const float dy = float(to.y - from.y);
    const float length = std::hypot(dx, dy);
    if (length <= 0.0f)
        return {};
    return {dx / length, dy / length};
}

// p + d u, in whole units.
Point along(Point p, Direction u, int32_t d)
{
    // A negative d steps back towards the start: p = (1000, 500), u = (1, 0) and d = -128 give
    // (872, 500). The casts truncate towards zero.
    return {int32_t(float(p.x) + float(d) * u.x), int32_t(float(p.y) + float(d) * u.y)};
}

// One command: appended with its two creation parameters, filled by the calls, completed at the
// end of the statement. Parameters given set their flags (setCmdParams).
class Put {
public:
    // The CGroupCmdUtils setters below are not told which command they fill, so they rely on the
    // one added last. A Put must therefore end before the next begins; as a temporary it ends at
    // the semicolon. Without a command m_cmd stays null and the setters are skipped.
    Put(_OBJECT* object, int32_t code, Point a = {}) : m_object(object)
    {
        m_cmd = CGroupCmdUtils::addCmdWithParams(code, a.x, a.y, object);
    }
    ~Put()
    {
        if (m_cmd)
            CGroupCmdUtils::finishCmd(m_object);
    }
    // A copy would run finishCmd() twice for one command.
    Put(const Put&) = delete;
    Put& operator=(const Put&) = delete;

    Put& flags(uint32_t bits)
    {
        // ORed in, so bits the command already carries stay set.
        if (m_cmd)
            m_cmd->lFlags |= bits;
        return *this;
    }
    Put& params(int32_t p0, int32_t p1 = kUnset, int32_t p2 = kUnset, int32_t p3 = kUnset)
    {
        // The helper is handed p1 ahead of p0. Orders in this file write parameters as 0, 1, 2, 3,
        // so a direct call to setCmdParams() must swap the first two.
        if (m_cmd)
            CGroupCmdUtils::setCmdParams(p1, p0, p2, p3);
        return *this;
    }
    Put& dest(Point p, int32_t extra = 0)
    {
        if (m_cmd)
            CGroupCmdUtils::setCmdDest(p.x, p.y, extra);
        return *this;
    }
    Put& patrol(Point p)
    {
        if (m_cmd)
            CGroupCmdUtils::setCmdPatrolPoint(p.x, p.y);
        return *this;
    }
    Put& target(const _OBJECT* object)
    {
        if (m_cmd)
            CGroupCmdUtils::setCmdTarget(object);
        return *this;
    }
    Put& opsId(int32_t key)
    {
        if (m_cmd)
            m_cmd->sOpsId = key;
        return *this;
    }
    // The list belongs to the command from here on; without a command it is freed.
    Put& objects(_OBJECTPTRS* list)
    {
        // Ownership leaves the caller on both branches, so the list must not be used after this
        // call.
        if (m_cmd)
            CGroupCmdUtils::setCmdObjects(list);
        else
            freeObjectPtrs(list);
        return *this;
    }

private:
    _OBJECT* m_object;
    _GROUPCMD* m_cmd = nullptr;
};

// The wait of a block until the squad arrived: WAITFORDISTANCE with the distance, then the loop.
void putArrival(_OBJECT* object, int32_t distance, Point a = {})
{
    // Jumps count from the jump command itself. On state 0 the +3 leaves the loop for the command
    // behind the block; otherwise the squad waits and the -4 leads to the command in front of the
    // block, mostly the movement, which runs again. Inserting or dropping a command here breaks
    // these counts and those of the orders that jump across the block.
    Put(object, GROUPCMD_WAITFORDISTANCE, a).flags(0x104).params(distance);
    Put(object, GROUPCMD_JMP_ONSTATE).flags(0xc).params(3, 0);
    Put(object, GROUPCMD_WAIT).flags(0x104).params(kWaitTicks);
    Put(object, GROUPCMD_JMP).flags(0x4).params(-4);
}

// The common preparation of an order at (x, y): appending, a group movement under way may take the
// point (true: the order ends there); otherwise the squad is stopped.
bool prepare(_OBJECT* object, uint32_t modifiers, Point p)
{
    // Appending does not stop the squad. A false answer from the group movement means that the
    // caller still has to build its block.
    if (modifiers & kOrderAppend)
        return do_group_orderMoveTo(p.x, p.y, object);
    do_obj_stopSquad(object);
    return false;
}

// A squad member whose type has column 102 (a commander) leaves the squad.
void releaseCommander(_OBJECT* object)
{
    if (_OBJECT* commander = findSquadMemberWithCol102(object))
        releaseFromCmdGroup(commander);
}

// Value 0 of the type's column 441 when above 128, else 128.
int32_t approachDistance(int16_t type)
{
    const int32_t value = typeLong(type, kColApproach);
    return value > kMinApproach ? value : kMinApproach;
}

// The type's answer to request 1 (the approach offset) added to its position.
Point approachPoint(_OBJECT* place, _OBJECT* object)
{
    // The point stays the place's own position unless the answer writes the pair, as both offsets
    // start at 0.
    Point p = at(*place);
    int16_t dx = 0;
    int16_t dy = 0;
    do_obj_request(place, object, kReqApproachOffset, 0).asPointPair(dx, dy);
    p.x += dx;
    p.y += dy;
    return p;
}

bool isSquadOfTwo(_OBJECT* object)
{
    // True for two or more members. This test also ends the recursion of addHarvest() and
    // addExtractorToStation(), since a member that has left the squad no longer passes it.
    return squadListOf(object) && squadMembersOrSelf(object).size() >= 2;
}

// Every other member of the squad leaves it and takes the order on its own; the object last.
template <typename Order>
void splitSquad(_OBJECT* object, Order order)
{
    // The stop comes while the squad is still whole, and even when the modifiers ask for
    // appending.
    do_obj_stopSquad(object);
    for (_OBJECT* member : squadMembersOrSelf(object)) {
        if (member == object)
            continue;
        releaseFromCmdGroup(member);
        order(member);
    }
    // Comes after the others have left. Earlier the object would still count as a squad, and its
    // order would split it again.
    order(object);
}

// The session's player table (the one the object messages write through, else the game's).
NetPlayerTable& sessionPlayers()
{
    CNetMsgLayer* layer = objectMessages() ? objectMessages()->messageLayer() : nullptr;
    return (layer ? *layer : netmsgLayer()).session().players;
}

int32_t localSlot()
{
    // The same choice of layer as in sessionPlayers(), so that the slot indexes the table of its
    // own session.
    CNetMsgLayer* layer = objectMessages() ? objectMessages()->messageLayer() : nullptr;
    return (layer ? *layer : netmsgLayer()).session().localSlot;
}

// The party can pay the price: some network with capacity, and its stocks together cover it.
bool partyCanPay(int16_t party, const _PRICE& price)
{
    const CResNetworks& networks = resNetworks();
    // Without any capacity the answer is no, even for a price of zero.
    return networks.maxCapacityOfParty(party) != 0 && !_PRICE::fallsShort(networks.getPriceOfParty(party), price);
}

bool hasPartyRecord(int16_t party)
{
    // Checked before g_parties is indexed: a negative party would turn into a huge index through
    // the cast to size_t.
    return party >= 0 && party < kPartyRecordCount;
}

// The members of the squad (or the object) the place takes in squad order while request 7 accepts
// them; members of a type with column 102 are passed over when `skipCommanders`.
std::vector<_OBJECT*> acceptedMembers(_OBJECT* object, _OBJECT* place, bool skipCommanders)
{
    std::vector<_OBJECT*> taken;
    for (_OBJECT* member : squadMembersOrSelf(object)) {
        // Commanders are passed over before the request, so the place is not asked about them and
        // they cannot end the walk.
        if (skipCommanders && typeLong(member->sGroup, kColLeadsSquad) != 0)
            continue;
        // The first refusal ends the walk: when the third of five members is refused, two are
        // taken and the last two are not asked.
        if (!do_obj_request(place, member, kReqReservePlace, 0).isTrue())
            break;
        taken.push_back(member);
    }
    return taken;
}

// When only some members were taken they form a squad of their own led by the first of them,
// which then takes the order; answers the object that takes it.
_OBJECT* separateTaken(_OBJECT* object, const std::vector<_OBJECT*>& taken)
{
    // `taken` is a subset of the squad, so equal sizes mean that everybody goes and the squad
    // stays as it is. The list must not be empty, because its front becomes the leader; both
    // callers return before that.
    if (taken.size() == squadMembersOrSelf(object).size())
        return object;
    // All taken members leave the old squad before the first of them is joined to the new leader.
    for (_OBJECT* member : taken)
        releaseFromCmdGroup(member);
    for (size_t i = 1; i < taken.size(); ++i)
        appendToCmdGroup(taken[i], taken.front(), false, false, false);
    return taken.front();
}

// The opening of an entry order for the object that takes it: the moveable mode, the start (the
// list's end) and a formation width of 0.
Point entryStart(_OBJECT* object)
{
    // The mode change goes into the list first, so the start is read with it already included.
    CGroupCmdUtils::addEnsureMoveableMode(object);
    const Point start = listEnd(object);
    if (_OBJEXT* ext = getObjExt(object))
        ext->sFormationWidth = 0;
    return start;
}

}  // namespace

const char* buildRefusalText(BuildRefusal refusal)
{
    // Without a default branch a compiler can warn about an enumerator that has no text. The
    // return after the switch answers values outside the enumeration.
    switch (refusal) {
    case BuildRefusal::None: return "";
    case BuildRefusal::Price: return "Not enough resources for this building.";
    case BuildRefusal::Restricted: return "This building is not allowed here.";
    case BuildRefusal::Ground: return "The ground here cannot take this building.";
    case BuildRefusal::NoPath: return "The builder cannot reach this place.";
    case BuildRefusal::Moving: return "The builder is on its way elsewhere.";
    case BuildRefusal::Failed: return "The building cannot be started here.";
    }
    return "";
}

BuildRefusal lastBuildRefusal()
{
    // Tells about the latest addBuildBuilding() alone, so it has to be read before the next build
    // order.
    return g_lastBuildRefusal;
}

_OBJECT* CGroupCmdUtils::addBuildBuilding(_OBJECT* object, uint32_t modifiers, int32_t buildingType, int32_t x,
                                          int32_t y, bool free)
{
    BuildRefusal& why = g_lastBuildRefusal;
    // Failed is set in advance, so returns that name no reason of their own report it: a missing
    // object, a party without a record, or a site that could not be created.
    why = BuildRefusal::Failed;
    if (!object || !hasPartyRecord(object->sParty))
        return nullptr;
    const int16_t party = object->sParty;
    const auto type = int16_t(buildingType);
    const std::string name = complexNameOfType(type);
    // Every check before anything changes: the price (unless free), the party's restrictions, the
    // tiles and a path for the object's type.
    const bool freeUnit = !free && countPartyFreeUnits(party, type) > 0;
    const _PRICE price = getTypePrice(g_itemDb, type);
    if (!free && !freeUnit && !partyCanPay(party, price)) {
        why = BuildRefusal::Price;
        return nullptr;
    }
    const std::vector<uint16_t>& restrictions = g_parties[size_t(party)].buildingRestrictions;
    // An empty list means no restrictions, and the place is then not tested against them.
    if (!restrictions.empty() && !isBuildingPlaceAllowed(x, y, type, restrictions)) {
        why = BuildRefusal::Restricted;
        return nullptr;
    }
    // Tests with the same name and variant that do_obj_createTimed() gets below, so the tiles
    // tested are those of the building to be made.
    if (!complexFits(type, name.c_str(), kSiteVariant, x, y)) {
        why = BuildRefusal::Ground;
        return nullptr;
    }
    const Point from = at(*object);
    // Plans a real path inside this call, which runs the route server's queue to completion; an
    // empty path is the refusal.
    if (planProbePath(*object, from.x, from.y, x, y, kBuildProbeOptions).empty()) {
        why = BuildRefusal::NoPath;
        return nullptr;
    }

    releaseCommander(object);
    if (prepare(object, modifiers, {x, y})) {
        why = BuildRefusal::Moving;
        return nullptr;
    }
    // Payment follows prepare(), so an order that ends as Moving costs the party nothing.
    if (freeUnit)
        removePartyFreeUnit(party, type);
    else if (!free)
        resNetworks().payFromParty(price, party);
    // These two builder types are put into mode 0 ahead of the block. It has to precede listEnd()
    // below, which reads the list with the switch in it.
    if (object->sGroup == kTypeBuildbot || object->sGroup == kTypeBuilderWithModes)
        addSwitchAltMode(object, 0);
    _OBJECT* site = do_obj_createTimed(party, x, y, type, name.c_str(), kSiteVariant);
    if (!site) {
        // The tiles were tested above; should the build still fail, the party gets its payment back.
        if (freeUnit) {
            addPartyFreeUnit(party, type);
        } else if (!free) {
            _PRICE refund = price;
            resNetworks().addToParty(party, refund);
        }
        // `why` still holds Failed from the top.
        return nullptr;
    }
    // From here on the site's own position is used, not the (x, y) of the order.
    const Point b = at(*site);
    const Point e = listEnd(object);
    const Direction u = toward(e, b);

    Put(object, GROUPCMD_CONTINUE, e).flags(0xc0).dest(b);
    do_obj_setFlagBit22(true, site);
    if (do_squad_mainTypeHasCol31(object)) {
        const float angle = angleBetweenPoints(float(b.x), float(b.y), float(e.x), float(e.y));
        const _OBJEXT* ext = objExtOf(object);
        // The formation forms up 256 units short of the site. Its heading is the angle from the
        // site to the start turned by 270 degrees: 120 gives 390 % 360 = 30. The width is the
        // record's present one, or 0 without a record.
        Put(object, GROUPCMD_RECOMPUTEFORMATION)
            .flags(0x802)
            .dest(along(b, u, -256))
            .params((int32_t(angle) + 270) % 360, ext ? ext->sFormationWidth : 0);
        Put(object, GROUPCMD_ASSIGNGETROUTETIX).flags(0x800).dest(b).params(0);
    }
    const int32_t d = approachDistance(site->sGroup);
    // Stops d short of the site: from (0, 0) to a site at (1000, 0) with d = 200 the destination
    // is (800, 0), and the last two parameters are 200 and 300.
    Put(object, GROUPCMD_GO, e).target(site).dest(along(b, u, -d)).params(0, 0, d, 3 * d / 2);
    // The same loop as putArrival(), written out because its flags differ. State 0 jumps to the
    // work pause behind the loop, and the -4 returns to the GO.
    Put(object, GROUPCMD_WAITFORDISTANCE).flags(0x100).params(1);
    Put(object, GROUPCMD_JMP_ONSTATE).params(3, 0);
    Put(object, GROUPCMD_WAIT).flags(0x100).params(kWaitTicks);
    Put(object, GROUPCMD_JMP).params(-4);
    Put(object, GROUPCMD_WAIT).flags(0x100).params(kWorkPause);
    Put(object, GROUPCMD_BUILDBUILDING).flags(0x1c0).params(type).dest(b).target(site);
    Put(object, GROUPCMD_WAIT).flags(0x100).params(kWorkPause);
    // Set once the whole block is in the list, so None goes together with a returned site.
    why = BuildRefusal::None;
    return site;
}

void CGroupCmdUtils::addContinueBuilding(_OBJECT* building, uint32_t modifiers, _OBJECT* object)
{
    if (!building || !object)
        return;
    const Point b = at(*building);
    // Unlike addBuildBuilding() nothing is tested or paid here; the order works on a building that
    // already exists.
    releaseCommander(object);
    if (prepare(object, modifiers, b))
        return;
    const Point e = listEnd(object);
    const Direction u = toward(e, b);
    const int32_t value = typeLong(building->sGroup, kColApproach);
    // Stops 128 farther out than approachDistance() would: a column value of 200 gives 328, and
    // 128 or less gives 256.
    const int32_t reach = value > kMinApproach ? value + kMinApproach : 2 * kMinApproach;
    Put(object, GROUPCMD_CONTINUE, e).flags(0xc2).dest(b);
    Put(object, GROUPCMD_GO, e).dest(along(b, u, -reach));
    putArrival(object, 1);
    Put(object, GROUPCMD_WAIT).flags(0x104).params(kWorkPause);
    Put(object, GROUPCMD_BUILDBUILDING).flags(0x1c0).dest(b).target(building);
    Put(object, GROUPCMD_WAIT).flags(0x104).params(kWorkPause);
    // State -1 after the work goes back 8 commands to the GO, so the squad approaches and builds
    // again. Any other state falls through to the end of the order. The count includes the four
    // commands of putArrival().
    Put(object, GROUPCMD_JMP_ONSTATE).flags(0xc).params(-8, -1);
}

void CGroupCmdUtils::addRepairUnit(_OBJECT* unit, uint32_t modifiers, _OBJECT* object)
{
    if (!unit || !object)
        return;
    const Point p = at(*unit);
    releaseCommander(object);
    if (prepare(object, modifiers, p))
        return;
    const int32_t k = approachDistance(unit->sGroup);
    const Point e = listEnd(object);
    Put(object, GROUPCMD_CONTINUE, e).flags(0x20c2).dest(p);
    // The search gets the unit's sOpsId and -k, the negative of the distance that the GO below is
    // given.
    Put(object, GROUPCMD_SETDESTINATION_TOMOSTDAMAGEDOBJECT, p).flags(0x3c).params(2, -k, 8, 2).opsId(unit->sOpsId);
    // Label jumps count labels instead of commands. State -1 from the search skips the approach
    // and the repair and goes to the closing CONTINUE.
    Put(object, GROUPCMD_JMP_ONSTATE_LABEL, p).flags(0xc).params(1, -1);
    // The destination is set at run time by the search before it.
    Put(object, GROUPCMD_GO, e).flags(0x403c).dest({0, 0}).params(0, 0, k, 3 * k / 2);
    Put(object, GROUPCMD_WAITFORDISTANCE).flags(0x104).params(1);
    // State 0 jumps over the wait and the jump to the work pause; the -4 below leads back to the
    // GO, not to the search.
    Put(object, GROUPCMD_JMP_ONSTATE).flags(0xc).params(3, 0);
    Put(object, GROUPCMD_WAIT).flags(0x104).params(kWaitTicks);
    Put(object, GROUPCMD_JMP).params(-4);
    Put(object, GROUPCMD_WAIT).flags(0x104).params(kWorkPause);
    Put(object, GROUPCMD_REPAIRUNIT).flags(0x1c0).dest(p);
    Put(object, GROUPCMD_WAIT).flags(0x104).params(kWorkPause);
    // Goes back by a label after a repair, so the closing CONTINUE is reached through the search's
    // own jump and not by falling through.
    Put(object, GROUPCMD_JMP_LABEL).flags(0x4).params(-1);
    Put(object, GROUPCMD_CONTINUE, p).flags(kCmdBlockEnd);
}

void CGroupCmdUtils::addDeconstruct(uint32_t modifiers, _OBJECT* object, _OBJECT* building)
{
    if (!building || !object)
        return;
    const Point b = at(*building);
    if (prepare(object, modifiers, b))
        return;
    const Point e = listEnd(object);
    const Direction u = toward(e, b);
    Put(object, GROUPCMD_CONTINUE, e).flags(0xc0).dest(b);
    // The distance is a fixed 128 whatever the building's type. The commander is not released in
    // this order and comes along.
    Put(object, GROUPCMD_GO, e).flags(0x402).patrol(e).dest(along(b, u, -kMinApproach)).target(building);
    putArrival(object, 1);
    Put(object, GROUPCMD_DECONSTRUCT, b).flags(0x1c0).dest(b).patrol(b).target(building);
    // State 0 ends the order at the closing CONTINUE. Otherwise the squad waits, and the -8 below
    // leads across the arrival loop to the GO, so it approaches again before the next try.
    Put(object, GROUPCMD_JMP_ONSTATE).flags(0xc).params(3, 0);
    Put(object, GROUPCMD_WAIT).flags(0x104).params(kWaitTicks);
    Put(object, GROUPCMD_JMP).flags(0x4).params(-8);
    Put(object, GROUPCMD_CONTINUE);
}

void CGroupCmdUtils::addHarvest(_OBJECT* extractor, _OBJECT* resource, int32_t modifiers)
{
    if (!extractor || !resource)
        return;
    // Extractors work singly: a squad is split and this method runs again for each member, which
    // then fails this test and gets its own block.
    if (isSquadOfTwo(extractor)) {
        splitSquad(extractor, [&](_OBJECT* member) { addHarvest(member, resource, modifiers); });
        return;
    }
    // Both references are set before prepare(), so they name the new resource even when the order
    // ends there.
    setRefFromObject(extractor->extractorRefs[kExtractorLastResource], resource);
    setRefFromObject(extractor->extractorRefs[kExtractorRememberedResource], resource);
    const Point s = approachPoint(resource, extractor);
    if (prepare(extractor, uint32_t(modifiers), s))
        return;
    if (_OBJEXT* ext = getObjExt(extractor))
        objExtSetLastPos(ext, s.x, s.y);
    // Comes before listEnd(), so that the block starts from the list with the mode switch in it.
    if (extractor->sGroup == kTypeBuilderWithModes)
        addSwitchAltMode(extractor, 0);
    const Point e = listEnd(extractor);
    Put(extractor, GROUPCMD_CONTINUE, e).flags(0xc2).patrol(e).dest(at(*resource));
    // The movement aims at the approach point s, while the CONTINUE before it names the resource's
    // own position.
    Put(extractor, GROUPCMD_GO_TORESOURCE, e).flags(0x402).patrol(e).dest(s, kResourceApproach).target(resource);
    putArrival(extractor, 1);
    Put(extractor, GROUPCMD_EXTRACT, s).flags(0x140).patrol(s).target(resource);
    // State 0 finishes at the closing CONTINUE. Otherwise the extractor waits, and the -8 returns
    // to GO_TORESOURCE for another approach.
    Put(extractor, GROUPCMD_JMP_ONSTATE).flags(0xc).params(3, 0);
    Put(extractor, GROUPCMD_WAIT).flags(0x104).params(kWaitTicks);
    Put(extractor, GROUPCMD_JMP).flags(0x4).params(-8);
    Put(extractor, GROUPCMD_CONTINUE);
}

void CGroupCmdUtils::addExtractorToStation(_OBJECT* extractor, _OBJECT* station, int32_t modifiers)
{
    if (!extractor || !station)
        return;
    if (isSquadOfTwo(extractor)) {
        splitSquad(extractor, [&](_OBJECT* member) { addExtractorToStation(member, station, modifiers); });
        return;
    }
    // As in addHarvest(), both references are set before prepare() can end the order.
    setRefFromObject(extractor->extractorRefs[kExtractorLastStation], station);
    setRefFromObject(extractor->extractorRefs[kExtractorRememberedStation], station);
    const Point s = approachPoint(station, extractor);
    if (prepare(extractor, uint32_t(modifiers), s))
        return;
    if (_OBJEXT* ext = getObjExt(extractor))
        objExtSetLastPos(ext, s.x, s.y);
    const Point e = listEnd(extractor);
    Put(extractor, GROUPCMD_NOP, e);
    Put(extractor, GROUPCMD_NOP, e);
    Put(extractor, GROUPCMD_CONTINUE, e).flags(0xc2).patrol(e).dest(s);
    // State 1, being within 500 of the station, jumps 3 commands ahead to QUEUEME and leaves out
    // the GO and its wait.
    Put(extractor, GROUPCMD_ISINRANGE).flags(0x104).params(kStationRange).target(station);
    Put(extractor, GROUPCMD_JMP_ONSTATE).flags(0xc).params(3, 1);
    Put(extractor, GROUPCMD_GO, s).dest(s, kStationRange);
    Put(extractor, GROUPCMD_WAITFORDISTANCE).flags(0x104).params(200);
    Put(extractor, GROUPCMD_QUEUEME).flags(0x100).target(station);
    // The label at which the queue loop starts. It stands behind QUEUEME, so a waiting extractor
    // repeats the test without queueing again.
    Put(extractor, GROUPCMD_CONTINUE).flags(kCmdBlockEnd);
    Put(extractor, GROUPCMD_ISFIRSTINQUEUE).flags(0x100).target(station);
    // State 1, first in the queue, goes one label ahead to the delivery. State -1 goes two labels
    // ahead to the end of the order without delivering. In any other state the extractor waits
    // 4000 and tests again from the label behind it.
    Put(extractor, GROUPCMD_JMP_ONSTATE_LABEL).flags(0xc).params(1, 1);
    Put(extractor, GROUPCMD_JMP_ONSTATE_LABEL).flags(0xc).params(2, -1);
    Put(extractor, GROUPCMD_WAIT).flags(0x104).params(kStationQueueWait);
    Put(extractor, GROUPCMD_JMP_LABEL).flags(0x4).params(-1);
    Put(extractor, GROUPCMD_CONTINUE).flags(kCmdBlockEnd);
    Put(extractor, GROUPCMD_GO_TOEXTRACTORSTATION, s).flags(0x4).params(1).dest(s).target(station);
    Put(extractor, GROUPCMD_WAITFORDISTANCE).flags(0x104).params(0);
    Put(extractor, GROUPCMD_DELIVERRESOURCE).flags(0x100).target(station);
    // The end label: the delivery runs into it, and the +2 jump of the queue loop leads here.
    Put(extractor, GROUPCMD_CONTINUE).flags(kCmdBlockEnd);
}

void CGroupCmdUtils::setNewTarget(_OBJECT* object, _OBJECT* target, int32_t slot)
{
    if (!object)
        return;
    // Recorded before the weapon is looked at, so it holds for all weapon kinds; -1 stands for no
    // target.
    if (_OBJEXT* ext = getObjExt(object))
        ext->lWord124 = target ? target->sOpsId : -1;
    const int32_t kind = typeLong(object->sWeaponType, kColWeaponKind);
    // Kind 1 aims at the ground where the target stands now and does not follow it. Without a
    // target the ground target is left as it was.
    if (kind == 1) {
        if (target) {
            const Point p = at(*target);
            do_obj_setGroundTarget(kGroundTargetRadius, object, int16_t(p.x), int16_t(p.y), false);
        }
        return;
    }
    if (kind != 0 && kind != 2)
        return;
    // Without a target, or with a type whose column 454 is 0, the target itself is set (null
    // clears it) and the group goes back to 0, so that no earlier group choice remains.
    if (!target || typeLong(target->sGroup, kColTargetGroup) == 0) {
        do_obj_setPreferredTarget(target, object, false);
        do_obj_setPreferredTargetGroup(0, object, false);
        return;
    }
    // For the other types one order prefers the whole type. The individual target is set by a
    // second order on the same object, which the player's record recognises.
    do_obj_setPreferredTargetGroup(target->sGroup, object, false);
    if (slot < 0)
        slot = localSlot();
    // Without a valid player slot the group preference stands, but nothing is marked or
    // remembered.
    if (!netPlayerSlotValid(slot))
        return;
    _NETPLAYER& player = sessionPlayers()[size_t(slot)];
    // The remembered number is not cleared on confirmation, so a third order on the same target
    // confirms it once more.
    if (player.sPreferredTarget == target->sHostObjNr) {
        // The second order on the marked target confirms it.
        do_obj_setPreferredTarget(target, object, false);
        do_dme_reset(target, true);
        do_dme_set(target, kMarkerConfirmed, kMarkerRow, true, true);
        return;
    }
    // An individual target from an earlier order would contradict the new group choice, so it is
    // dropped.
    const _OBJEXT* ext = objExtOf(object);
    if (ext && getRefObject(ext->preferredTarget))
        do_obj_setPreferredTarget(nullptr, object, false);
    player.sPreferredTarget = target->sHostObjNr;
    for (_OBJECT* member : squadMembersOrSelf(target)) {
        // Marks the target's squad mates of the same type; mixed squads keep their other members
        // unmarked.
        if (member->sGroup != target->sGroup)
            continue;
        do_dme_reset(member, true);
        do_dme_set(member, kMarkerFirst, kMarkerRow, true, true);
    }
}

void CGroupCmdUtils::addNewTargets(_OBJECT* object, int32_t x, int32_t y, int32_t radius, int32_t type, int32_t party,
                                   bool withArea, uint32_t modifiers)
{
    if (!object)
        return;
    // Written out instead of calling prepare(), because an appended order first has to ensure a
    // moveable mode.
    if (modifiers & kOrderAppend) {
        addEnsureMoveableMode(object);
        if (do_group_orderMoveTo(x, y, object))
            return;
    } else {
        do_obj_stopSquad(object);
    }
    // This method owns the list until objects() takes it below, so the early return has to free
    // it.
    _OBJECTPTRS* list = createObjectPtrs(false, 0);
    collectObjectsInRadius(list, x, y, radius);
    // Collected first and removed in a second loop, so that the list does not change while it is
    // being walked.
    std::vector<_OBJECT*> others;
    for (_OBJECT* found : objectPtrsMembers(list)) {
        if (found->sParty != party || found->sGroup != type)
            others.push_back(found);
    }
    for (_OBJECT* other : others)
        removeFromObjectPtrs(list, other);
    // With no match no block is added. The squad has been stopped by then unless the order was
    // appended.
    if (objectPtrsMembers(list).empty()) {
        freeObjectPtrs(list);
        return;
    }
    const Point e = listEnd(object);
    {
        // A named Put, as its parameters depend on withArea. The braces end it, and so complete
        // the command, before the next Put is made.
        Put assign(object, GROUPCMD_ASSIGNNEXTTARGET, e);
        assign.flags(0x2).objects(list);
        if (withArea)
            assign.params(radius, x, y);
        else
            assign.params(0);
    }
    // State -1, no target assigned, jumps 14 commands to WAITFOROTHERS and so leaves the attack
    // loop.
    Put(object, GROUPCMD_JMP_ONSTATE).flags(0xc).params(14, -1);
    Put(object, GROUPCMD_SETSECONDARYDESTINATION_TOFIRSTOBJECT).flags(0x1c).params(1, -2, -128);
    Put(object, GROUPCMD_GO_ATTACKPOS, e).flags(0x2c2).dest({x, y});
    // State 0 goes on to the arrival loop. Otherwise the path is cut and the -6 returns to
    // ASSIGNNEXTTARGET. The -4 of the arrival loop lands on that same jump, so a squad that has
    // not arrived is assigned a target again too.
    Put(object, GROUPCMD_JMP_ONSTATE).flags(0xc).params(3, 0);
    Put(object, GROUPCMD_CUTPATH).flags(0x4).params(4000);
    Put(object, GROUPCMD_JMP).flags(0x4).params(-6);
    putArrival(object, 1);
    Put(object, GROUPCMD_CHECKFORFOE);
    Put(object, GROUPCMD_ATTACK).flags(0x100);
    Put(object, GROUPCMD_WAIT).flags(0x104).params(kWorkPause);
    // After an attack the -14 returns to ASSIGNNEXTTARGET, and this goes on until the assignment
    // answers -1.
    Put(object, GROUPCMD_JMP).flags(0x4).params(-14);
    Put(object, GROUPCMD_WAITFOROTHERS).flags(0x100);
    Put(object, GROUPCMD_CONTINUE);
}

void CGroupCmdUtils::addTransporterToUnits(int32_t x, int32_t y, uint32_t modifiers, _OBJECT* units,
                                           _OBJECT* transporter)
{
    if (!units || !transporter)
        return;
    _OBJECTPTRS* list = createObjectPtrs(false, kTransportListFlags);
    for (_OBJECT* member : squadMembersOrSelf(units))
        addToObjectPtrs(member, list);
    // Appending just keeps the present orders. The point is not offered to a running group
    // movement, as prepare() would do.
    if (!(modifiers & kOrderAppend))
        do_obj_stopSquad(transporter);
    const Point e = listEnd(transporter);
    // Snaps to the centre of the 16-unit cell: 100 becomes 96 | 8 = 104.
    const Point p{(x & ~15) | 8, (y & ~15) | 8};
    const Direction u = toward(e, p);
    // The destination lies 128 beyond the point in the direction of approach: coming from x = 0 to
    // p at x = 1000, the transporter heads for 1128.
    Put(transporter, GROUPCMD_GO, e).flags(0x4c2).dest(along(p, u, kTransporterReach));
    putArrival(transporter, kTransporterReach, e);
    // The units' list passes to this command.
    Put(transporter, GROUPCMD_BEAMUNITSUP, p).objects(list);
    // State 0 means the beaming is done and jumps to ISLASTCOMMAND. Otherwise the transporter
    // heads for the first unit still listed, and the -8 returns to the arrival wait, not to the
    // first GO.
    Put(transporter, GROUPCMD_JMP_ONSTATE).flags(0xc).params(4, 0);
    Put(transporter, GROUPCMD_SETDESTINATION_TOFIRSTOBJECT).flags(0x1c).params(1, -2, kTransporterReach);
    Put(transporter, GROUPCMD_GO_IMMEDIATE);
    Put(transporter, GROUPCMD_JMP).flags(0x4).params(-8);
    Put(transporter, GROUPCMD_ISLASTCOMMAND);
    // State 0, more commands following, skips the landing and goes to the closing CONTINUE.
    Put(transporter, GROUPCMD_JMP_ONSTATE).flags(0xc).params(6, 0);
    // Lands another 128 farther on: in the example from 1128 to 1256. The -4 of the arrival loop
    // behind it repeats this landing.
    Put(transporter, GROUPCMD_GO_LAND, along(p, u, kTransporterReach)).dest(along(p, u, 2 * kTransporterReach));
    putArrival(transporter, kTransporterReach, e);
    Put(transporter, GROUPCMD_CONTINUE);
}

void CGroupCmdUtils::addUnitsUnload(_OBJECT* transporter)
{
    if (!transporter)
        return;
    // Appended without prepare(), so the present orders are kept. The transporter switches to mode
    // 0 and waits before it unloads.
    Put(transporter, GROUPCMD_SWITCHALTMODE).flags(0x106).params(0);
    Put(transporter, GROUPCMD_WAITFORDISTANCE).flags(0x104).params(0);
    Put(transporter, GROUPCMD_UNLOAD).flags(0x542);
}

void CGroupCmdUtils::addEnterTransporter(_OBJECT* object, _OBJECT* transporter, uint32_t modifiers)
{
    if (!object || !transporter)
        return;
    const Point place = at(*transporter);
    const Point entry = approachPoint(transporter, object);
    int16_t dx = 0;
    int16_t dy = 0;
    do_obj_request(transporter, object, kReqSecondApproach, 0).asPointPair(dx, dy);
    const int32_t f = place.x + dx;
    // Comes ahead of the tests below, so the timer is stopped even when the order ends there.
    do_timer_stop(transporter, kTransporterTimer, true);
    if (prepare(object, modifiers, place))
        return;
    // Commanders may enter a transporter, in contrast to addEnterHub().
    const std::vector<_OBJECT*> taken = acceptedMembers(object, transporter, false);
    if (taken.empty())
        return;
    // From here `object` is the one that leads the accepted members; those left behind get no
    // commands from this block.
    object = separateTaken(object, taken);
    const Point start = entryStart(object);
    Put(object, GROUPCMD_CONTINUE, start).flags(0xc2).patrol(start).dest(entry);
    Put(object, GROUPCMD_ASSIGNGETROUTETIX).flags(0x804).dest(entry).params(2);
    Put(object, GROUPCMD_GO, {f, f}).flags(kCmdHasDest).dest(place).target(transporter);
    // Value 1 of the type's column 346 is the distance at which the event is cast; value 2 is the
    // pause before entering, once the distance is down to 0.
    Put(object, GROUPCMD_WAITFORDISTANCE).flags(0x104).params(typeLong(transporter->sGroup, kColEntryTimes, 1));
    Put(object, GROUPCMD_CASTEVENT).flags(0x104).params(kEventEnterTransporter);
    Put(object, GROUPCMD_WAITFORDISTANCE).flags(0x104).params(0);
    Put(object, GROUPCMD_WAIT).flags(0x104).params(typeLong(transporter->sGroup, kColEntryTimes, 2));
    Put(object, GROUPCMD_ENTER).flags(0x100).target(transporter);
}

void CGroupCmdUtils::addEnterHub(_OBJECT* object, _OBJECT* hub, uint32_t modifiers)
{
    if (!object || !hub)
        return;
    const Point place = at(*hub);
    if (prepare(object, modifiers, place))
        return;
    // Commanders are passed over and stay outside. In a squad with a commander the sizes in
    // separateTaken() therefore differ, and the members that enter form their own squad.
    const std::vector<_OBJECT*> taken = acceptedMembers(object, hub, true);
    if (taken.empty())
        return;
    object = separateTaken(object, taken);
    const Point start = entryStart(object);
    Put(object, GROUPCMD_CONTINUE, start).flags(0xc2).patrol(start).dest(place);
    Put(object, GROUPCMD_ASSIGNGETROUTETIX).flags(0x804).dest(place).params(1);
    Put(object, GROUPCMD_GO, start).flags(kCmdHasDest).dest(place).target(hub);
    // A single wait for a distance of 50, without the repeating loop of putArrival().
    Put(object, GROUPCMD_WAITFORDISTANCE).flags(0x104).params(kHubEntryDistance);
    Put(object, GROUPCMD_ENTER).flags(0x100).target(hub);
}

void CGroupCmdUtils::addStepDown(_OBJECT* object)
{
    if (!object)
        return;
    const Point e = listEnd(object);
    const Point p = at(*object);
    // Goes 128 units along y from where the object stands now, (400, 300) giving (400, 428), even
    // if its list ends elsewhere. Nothing is stopped first; the block is appended.
    Put(object, GROUPCMD_GO, e).flags(0x4c6).params(1).patrol(e).dest({p.x, p.y + kStepDown});
    Put(object, GROUPCMD_WAITFORDISTANCE).flags(0x104).params(1);
    Put(object, GROUPCMD_CONTINUE);
}

}  // namespace zq
