// Object predicates, footprint points, neighbourhood tests and the small mirrored fields.
#include "behaviour/state/objectpredicates.h"

#include "behaviour/buildings/complexes.h"
#include "behaviour/combat/energy.h"
#include "behaviour/handlers/objectrequests.h"
#include "behaviour/party/party.h"
#include "behaviour/squads/squads.h"
#include "commands/orders/groupcmdutils.h"
#include "map/buildgrid/buildinggrid.h"
#include "movement/routeserver.h"
#include "objects/messages/groupmessages.h"
#include "objects/records/gpetable.h"
#include "objects/records/objext.h"
#include "objects/records/typeprops.h"
#include "objects/world/objectworld.h"
#include "objects/world/partyrelations.h"
#include "zqgen_lib/geometry/direction32.h"
#include "zqgen_lib/geometry/geometry.h"

#include <algorithm>
#include <cmath>

namespace zq {

namespace {

// Answers questions about an object from three sources: its type's table columns, its attribute
// bits and its current state. Small tests are built into larger ones, so repair and transport
// checks rest on the class, race and ground tests. The neighbourhood tests turn the object's
// position into a range of party grid cells and look for filed entries there. A few setters store
// a field and mirror it with a host message, and some answers take a shorter path on a client,
// which relies on data from the host.
constexpr int32_t kSpecialCounters = 9;
constexpr uint32_t kAttribs3WireMask = 0xFFE0;
constexpr uint32_t kAttr3SwitchLocks = (1u << 25) | (1u << 26);
constexpr uint32_t kAttr4WeaponBlocked = 1u << 25;
constexpr uint32_t kAttr4Bit27 = 1u << 27;
constexpr uint32_t kAttr2Col245Line = 1u << 23;
constexpr int32_t kColCol96 = 96;
constexpr int32_t kColStopsShots = 144;
constexpr int32_t kStopsShotsValue = 105;
constexpr int32_t kColCol245 = 245;
constexpr int32_t kColModule = 352;
constexpr int32_t kColRace = 355;
constexpr int32_t kColRepairable = 453;
constexpr int32_t kColClassA = 467;
constexpr int32_t kColClassB = 468;
constexpr int32_t kColNearRadius = 493;
constexpr uint8_t kGpeKey6 = 6;
constexpr int16_t kStateActive = 2;
constexpr int16_t kTypeBuildBot = 1;
constexpr int16_t kTypeTransporter = 4;
constexpr int16_t kTypeAntiAir = 8;
constexpr int16_t kTypeUpgrade = 17;
constexpr int16_t kTypeAiWorker = 324;
constexpr int16_t kTypeAiModule = 335;
constexpr int16_t kTypeGunship = 472;
constexpr int16_t kTypeGateship = 579;
constexpr int16_t kTypeCuSlave = 687;
constexpr int16_t kTypeCuModule = 690;
constexpr int16_t kTypeCuTransporter = 715;

// Null reads as 0 in every column. Tests that accept 0 are therefore true for null unless they
// check the pointer themselves.
int32_t typeOf(const _OBJECT* object, int32_t column)
{
    return object ? typeLong(object->sGroup, column) : 0;
}

int32_t boardingState(const _OBJECT& object)
{
    // The shift brings the field down to a small number: boarding bits holding 0x14 give state 5.
    return int32_t((object.lObjAttribs3 & kAttr3BoardingBits) >> 2);
}

int32_t classOf(const _OBJECT& object)
{
    return typeLong(object.sGroup, kColClass);
}

bool isZeroOrTwo(int32_t v)
{
    return v == 0 || v == 2;
}

bool isOneOrTwo(int32_t v)
{
    return v == 1 || v == 2;
}

bool standsOnGround(const _OBJECT& object)
{
    // The wanted height is tested too, so an object that is about to climb no longer counts as on
    // the ground.
    return object.sHeight == 0 && object.sHeightWanted == 0 && boardingState(object) == 0;
}

// Which repairers mend the object, by the object's race.
bool repairsByRace(const _OBJECT& object, const _OBJECT& repairer)
{
    // The caller has already applied the limits common to all races; here the race decides which
    // repairer type is accepted and, for races 1 and 2, which object classes it can mend.
    const int32_t objectClass = classOf(object);
    switch (typeLong(object.sGroup, kColRace)) {
    case 1:
        if (!isOneOrTwo(typeLong(object.sGroup, kColClassA)))
            return false;
        if (repairer.sGroup == kTypeBuildBot)
            return objectClass == 5 || objectClass == 4;
        // For race 1 the work is split by class: the build bot takes classes 4 and 5, the anti-air
        // type takes class 3.
        return repairer.sGroup == kTypeAntiAir && objectClass == 3;
    case 2:
        return repairer.sGroup == kTypeAiWorker && (objectClass == 5 || objectClass == 4);
    case 3:
        // Value 2 in column 468 passes the caller's test but fails here, so race 3 objects need
        // exactly 1.
        return typeLong(object.sGroup, kColClassB) == 1 && repairer.sGroup == kTypeCuSlave;
    default:
        return false;
    }
}

// Whether any cell of party p's "psectors" grid in the ranges holds an entry; columns outer
// when columnsOuter is set.
bool anyFiledIn(int32_t party, int32_t c0, int32_t c1, int32_t r0, int32_t r1, bool columnsOuter)
{
    const CPartyObjectSectors* grid = objectWorld().partySectors(party);
    if (!grid)
        return false;
    // Both loop orders visit the same cells and give the same answer; only the order of the search
    // differs. An end below its start, as in a default CellRange, visits nothing.
    const int32_t outerEnd = columnsOuter ? c1 : r1;
    const int32_t innerStart = columnsOuter ? r0 : c0, innerEnd = columnsOuter ? r1 : c1;
    for (int32_t outer = columnsOuter ? c0 : r0; outer <= outerEnd; ++outer) {
        for (int32_t inner = innerStart; inner <= innerEnd; ++inner) {
            const CSector* cell =
                columnsOuter ? grid->getCellAt(outer, inner) : grid->getCellAt(inner, outer);
            // The cast gives null for a missing cell as well as for one of another kind, so both
            // are skipped.
            const auto* filed = dynamic_cast<const CObjectSector*>(cell);
            if (filed && filed->getCount() > 0)
                return true;
        }
    }
    return false;
}

struct CellRange {
    // The ends start at -1 so that a range that was never filled in is empty.
    int32_t c0 = 0, c1 = -1, r0 = 0, r1 = -1;
};

// The "psectors" cells within the settings radius of the object's map point.
CellRange nearRange(const _OBJECT& object)
{
    // Party 0's grid supplies the cell size and bounds for searches in the other parties' grids,
    // so they must all share one layout.
    const CPartyObjectSectors* grid = objectWorld().partySectors(0);
    CellRange range;
    if (!grid || grid->cellWidth() <= 0 || grid->cellHeight() <= 0)
        return range;
    const int32_t x = int32_t(objectMapX(object)), y = int32_t(objectMapY(object));
    const int32_t radius = settingsLong(kColNearRadius);
    // The result is a box of whole cells, not a circle, so an entry somewhat beyond the radius can
    // count. With x = 100, radius 50 and cells 64 wide, columns 0 to 2 are searched. The clamps
    // keep the range inside the grid at the map's edges.
    range.c0 = std::max(0, (x - radius) / grid->cellWidth());
    range.c1 = std::min(grid->columns() - 1, (x + radius) / grid->cellWidth());
    range.r0 = std::max(0, (y - radius) / grid->cellHeight());
    range.r1 = std::min(grid->rows() - 1, (y + radius) / grid->cellHeight());
    return range;
}

bool isEnemyRelation(uint8_t relation)
{
    return relation == 0 || relation == 32 || relation == 33;
}

}  // namespace

uint16_t attribs3Wire(const _OBJECT& object)
{
    // The mask keeps bits 21 to 31 of the word, so bit 24 travels as 0x0100 and bits 16 to 20 stay
    // local.
    return uint16_t((object.lObjAttribs3 >> 16) & kAttribs3WireMask);
}

void do_obj_setScnt(_OBJECT* object, int32_t kind, int16_t value)
{
    if (!object)
        return;
    // Kinds count from 1, so 1 to 9 fill slots 0 to 8. The range test guards the array only; the
    // message is written for other kinds too.
    if (kind >= 1 && kind <= kSpecialCounters)
        object->sSpecialCounters[kind - 1] = value;
    writeHostObjectMessage(*object, NetMsg<NETMSG_SETSCNT>{uint8_t(kind), value});
}

void do_obj_setFlagBit22(bool set, _OBJECT* object)
{
    // An unchanged bit returns here, which saves a message as well as the write.
    if (!object || ((object->lObjAttribs3 & kAttr3Carried) != 0) == set)
        return;
    object->lObjAttribs3 = set ? object->lObjAttribs3 | kAttr3Carried : object->lObjAttribs3 & ~kAttr3Carried;
    writeHostObjectMessage(*object, NetMsg<NETMSG_SETATTRS3>{attribs3Wire(*object)});
}

void do_obj_setSelectable(_OBJECT* object, int32_t value)
{
    if (!object || object->bSelectable == value)
        return;
    object->bSelectable = value;
    writeHostObjectMessage(*object, NetMsg<NETMSG_SETSELECTABLE>{int16_t(value)});
}

// The result differs by machine: on a client true means only that the request was sent, on the
// host it is the outcome of the upgrade itself.
bool do_obj_upgradeSlot(int32_t row, _OBJECT* object)
{
    if (!do_obj_isSelectable(object))
        return false;
    if (objectsOnClient()) {
        writeClientRequest(NetMsg<NETMSG_UPGRADEUPGRADESLOT>{object->sHostObjNr, object->lUniqueId, uint16_t(row)});
        return true;
    }
    return CGroupCmdUtils::upgradeUpgradeSlot(object, row);
}

// Decides whether the object can take orders. A client reads the ready bit from the record, while
// the host works the answer out from the state, so a new condition belongs in the host part.
bool do_obj_isSelectable(const _OBJECT* object)
{
    if (!object)
        return false;
    if (objectsOnClient())
        return (object->lObjAttribs3 & kAttr3OrderReady) != 0;
    // Either of the two lock bits is enough to refuse; bit 26 is the one that marks an object as
    // off the map.
    if (object->bDestroyed || object->bDeleted || (object->lObjAttribs3 & kAttr3SwitchLocks))
        return false;
    // -1 means that the object belongs to no resource network, and then no match is needed.
    // Otherwise it must be in its party's main network.
    if (object->sResNetIndex != -1 && !do_obj_isPartyMatch(object))
        return false;
    return object->sState != 1 && object->sState != 40 && object->sState != 41;
}

bool do_obj_isIdle(const _OBJECT* object)
{
    if (!object)
        return false;
    if (objectsOnClient())
        return object->sPathIndex <= 0;
    // The host also asks for the active state and no waiting route request, since the path index
    // alone stays at 0 until a route arrives.
    return routeServer().pendingCount(object->sObjNr) == 0 && object->sState == kStateActive && object->sPathIndex <= 0;
}

bool do_obj_isAirborne(const _OBJECT* object)
{
    if (!object || object->sHeight < kAirborneHeight)
        return false;
    // Class 2 needs only its present height. Others must also want to stay up, so one that is on
    // its way down already counts as landed.
    return classOf(*object) == 2 || object->sHeightWanted >= kAirborneHeight;
}

bool do_obj_isPartyMatch(const _OBJECT* object)
{
    const _PARTY* party = object ? partyRecord(object->sParty) : nullptr;
    // The test for -1 matters: without it, an object in no network would match a party that has no
    // main network, as both hold -1.
    return party && party->sMainNetwork != -1 && party->sMainNetwork == object->sResNetIndex;
}

bool do_obj_isDamaged(const _OBJECT* object)
{
    // The carried test comes first because it also rejects null before the energy is read.
    return do_obj_isNotCarried(object) && int32_t(object->sEnergy) < do_obj_getMaxEnergy(object);
}

bool do_obj_isNotCarried(const _OBJECT* object)
{
    return object && !(object->lObjAttribs3 & kAttr3Carried);
}

bool do_obj_hasGpeKey6(const _OBJECT* object)
{
    return object && gpeHas(loadGpeTable(*object), kGpeKey6);
}

bool do_obj_isOpsIdOwner(const _OBJECT* object)
{
    // The id must lead back to this very record; another object registered under the same id makes
    // the answer false.
    return object && objectWorld().opsIds.find(object->sOpsId) == object;
}

bool do_squad_isFighting(_OBJECT* object)
{
    if (!object)
        return false;
    for (_OBJECT* member : squadMembersOrSelf(object))
        if (do_obj_isFighting(member))
            return true;
    return false;
}

bool do_obj_isFlag92Bit27NotBit25(const _OBJECT* object)
{
    return object && (object->lObjAttribs4 & kAttr4Bit27) && !(object->lObjAttribs4 & kAttr4WeaponBlocked);
}

bool do_obj_canBuildModule(const _OBJECT* object, int32_t row)
{
    const bool builder = object && (object->sGroup == kTypeUpgrade || object->sGroup == kTypeAiModule ||
                                    object->sGroup == kTypeCuModule);
    if (!builder)
        return false;
    // The row is the type to be built: it must be marked as a module and share the builder's race.
    return typeLong(row, kColModule) != 0 && typeLong(row, kColRace) == typeLong(object->sGroup, kColRace);
}

bool do_obj_absorbsHits(_OBJECT* object)
{
    if (!object)
        return false;
    if (object->sGroup == kTypeGunship) {
        const int32_t boarding = boardingState(*object);
        // A gunship in mode 1 absorbs hits in boarding states 0, 5 and 6 without asking its
        // handler. In other cases it falls through to the request like the rest.
        if ((boarding == 0 || boarding == 5 || boarding == 6) && object->sOperatingMode == 1)
            return true;
    }
    return do_obj_request(object, nullptr, kReqAbsorbHit2, 0).isTrue();
}

bool do_obj_stopsShots(_OBJECT* object)
{
    // The type column is read first, so the handler request is made only for types that do not
    // already stop shots.
    return object && (typeOf(object, kColStopsShots) == kStopsShotsValue || do_obj_absorbsHits(object));
}

bool do_obj_canBeTransported(_OBJECT* object)
{
    if (!object)
        return false;
    // A single member off the ground or boarding refuses the whole squad. The race and column 467
    // below are read from the passed object alone.
    for (const _OBJECT* member : squadMembersOrSelf(object))
        if (!standsOnGround(*member))
            return false;
    const int32_t s = typeOf(object, kColClassA);
    switch (typeOf(object, kColRace)) {
    case 1:
    case 3:
        return s == 0;
    case 2:
        // Race 2 refuses only the value 2, so a 1 passes here although it fails for races 1 and 3.
        return s != 2;
    default:
        return false;
    }
}

bool do_type_isRaceTransporter(_OBJECT* object, int32_t code)
{
    if (!do_obj_canBeTransported(object))
        return false;
    switch (typeOf(object, kColRace)) {
    case 1:
        return code == kTypeTransporter;
    case 2:
        return code == kTypeGateship;
    case 3:
        return code == kTypeCuTransporter;
    default:
        return false;
    }
}

bool do_obj_canBeRepairedBy(const _OBJECT* object, const _OBJECT* repairer)
{
    // Column 468 must be 1 or 2 and the object must not be airborne; the next test also keeps an
    // object from repairing itself, by comparing ids.
    if (!object || !repairer || !do_type_isCol468In12(object) || do_obj_isAirborne(object))
        return false;
    if (typeOf(object, kColRepairable) == 0 || object->sOpsId == repairer->sOpsId)
        return false;
    return repairsByRace(*object, *repairer);
}

bool do_type_isCol96Set(const _OBJECT* object)
{
    if (!object)
        return false;
    // A build bot in mode 1 counts as set whatever its type column says.
    return typeOf(object, kColCol96) != 0 || (object->sGroup == kTypeBuildBot && object->sOperatingMode == 1);
}

bool do_type_isClass4or5(const _OBJECT* object)
{
    const int32_t c = typeOf(object, kColClass);
    return object && (c == 4 || c == 5);
}

bool do_type_hasCol245Line(const _OBJECT* object)
{
    return object && (object->lObjAttribs2 & kAttr2Col245Line) && typeOf(object, kColCol245) != 0;
}

bool do_type_isCol467Set(const _OBJECT* object)
{
    return typeOf(object, kColClassA) != 0;
}

bool do_type_isCol467SetB(const _OBJECT* object)
{
    const int32_t v = typeOf(object, kColClassA);
    // Null passes this test, because typeOf gives 0 for it.
    return v == 0 || v == 1;
}

bool do_type_isCol467In12(const _OBJECT* object)
{
    return isOneOrTwo(typeOf(object, kColClassA));
}

bool do_type_isCol468In02(const _OBJECT* object)
{
    return isZeroOrTwo(typeOf(object, kColClassB));
}

bool do_type_isCol468In12(const _OBJECT* object)
{
    return isOneOrTwo(typeOf(object, kColClassB));
}

bool do_type_isCol468Is1(const _OBJECT* object)
{
    return typeOf(object, kColClassB) == 1;
}

bool do_type_passesArmourTest(int32_t row)
{
    // Column 467 at 0 passes whatever column 468 holds: 468 = 1 with 467 = 0 passes, 468 = 1 with
    // 467 = 1 fails.
    return isZeroOrTwo(typeLong(row, kColClassB)) || typeLong(row, kColClassA) == 0;
}

// Lays out g by g points around the base by turning the spiral offsets and halving y for the map's
// flattened view. Returns the number of points written, or 0 when they would not fit in out.
int32_t footprintPoints(int32_t baseX, int32_t baseY, int32_t g, int32_t cellWidth,
                        int32_t out[kFootprintCapacity][2])
{
    const int32_t n = g * g;
    if (n > kFootprintCapacity)
        return 0;
    if (n <= 0)
        return n;
    // The parity of g picks the direction in which the spiral is turned.
    const int32_t angle = (g % 2 != 0) ? 315 : 45;
    const float sine = dirX360[angle], cosine = dirY360[angle];
    // The factor of root 2 makes up for the rotation. With sine and cosine near 0.7071 and a cell
    // width of 32, offset (1, 0) lands about 32 to the right and 16 down.
    const float s = float(cellWidth) * std::sqrt(2.0f);
    for (int32_t i = 0; i < n; ++i) {
        const int16_t* offset = getSpiralOffsets(i);
        const float dx = float(offset[0]), dy = float(offset[1]);
        const float x = dx * cosine - dy * sine;
        const float y = dx * sine + dy * cosine;
        out[i][0] = int32_t(s * x) + baseX;
        out[i][1] = int32_t(s * y * 0.5f) + baseY;
    }
    return n;
}

int32_t do_obj_getFootprintPoints(const _OBJECT* object, int32_t out[kFootprintCapacity][2])
{
    if (!object)
        return 0;
    int32_t snapX = 0, snapY = 0;
    complexGetSnapOffset(object->sGroup, snapX, snapY);
    // If either coordinate has no position, both are zeroed, so the points are then centred on the
    // object's own map point.
    if (snapX == kComplexNoPosition || snapY == kComplexNoPosition)
        snapX = snapY = 0;
    const int32_t baseX = int32_t(objectMapX(*object)) - snapX;
    const int32_t baseY = int32_t(objectMapY(*object)) - snapY;
    return footprintPoints(baseX, baseY, complexGetDiamondSize(object->sGroup), buildingGrid().cellWidth, out);
}

bool do_obj_isNearEnemy(const _OBJECT* object)
{
    // Parties below 1 have no enemies here, and the loop leaves out party 0 as well.
    if (!object || object->sParty < 1)
        return false;
    const CellRange range = nearRange(*object);
    for (int32_t p = 1; p < kPartyRecordCount; ++p) {
        // The relation is read from the object's party towards p, so a one-sided relation counts
        // only in that direction.
        if (!isEnemyRelation(g_partyRelations.get(object->sParty, p)))
            continue;
        if (anyFiledIn(p, range.c0, range.c1, range.r0, range.r1, true))
            return true;
    }
    return false;
}

bool do_obj_isNearParty(const _OBJECT* object, int32_t party)
{
    if (!object)
        return false;
    const CellRange range = nearRange(*object);
    // Nothing leaves the object itself out: if it is filed in this party's grid within the range,
    // it is enough to make the answer true.
    return anyFiledIn(party, range.c0, range.c1, range.r0, range.r1, false);
}

}  // namespace zq
