// Squad queries and the join check: main type, sizes, energy sums, fighting and idle tests, the
// formation extents and the squad centre.
#include "behaviour/squads/squads.h"

#include "behaviour/party/party.h"
#include "behaviour/state/objectflags.h"
#include "behaviour/state/objectpredicates.h"
#include "movement/formation.h"
#include "objects/orders/commandlists.h"
#include "objects/records/gpetable.h"
#include "objects/orders/groupcmd.h"
#include "objects/world/objectptrs.h"
#include "objects/world/objectworld.h"
#include "objects/records/typeprops.h"
#include "zqgen_lib/time/gametime.h"
#include "zqgen_lib/itemdb/idbhelpers.h"

#include <cstring>

namespace zq {

namespace {

// Answers questions about a squad by walking its member list and combining type properties with
// the members' state. The walks go through findMember, on which the visiting and summing helpers
// are built, and an object without a squad is treated there as its own single member. Main type,
// special member and formation kind feed the size, extent and centre queries, and
// do_squad_checkJoin draws on the first two to decide whether two squads may merge. The one direct
// write to a record is in do_squad_setBonusKind, which refreshes the bonus bits of the extension
// flags.
constexpr int16_t kBonusType = 351;
constexpr int32_t kColMaxEnergy = 1;
constexpr int32_t kColFormationSpacing = 26;
constexpr int32_t kColFormationWidths = 31;
constexpr int32_t kColFightsAfterShot = 108;
constexpr int32_t kColJoinableTypes = 125;
constexpr int32_t kColFormationDepth = 441;
constexpr int32_t kColLargestSquad = 445;
constexpr int32_t kColUnderAttackPeriod = 414;
constexpr int32_t kFightingAfterShotMs = 8000;
constexpr uint8_t kGpeGroupKey131 = 131;
constexpr uint32_t kAttr3Bit31 = 1u << 31;
constexpr uint32_t kAttr4Bit24 = 1u << 24;
constexpr double kHeightToMap = 1.176;

uint32_t bonusBit(int16_t kind)
{
    switch (kind) {
    case 1:
        return 0x40000;
    case 2:
        return 0x80000;
    case 3:
        return 0x20000;
    // An unlisted kind gives no bit, so the caller's OR changes nothing.
    default:
        return 0;
    }
}

// The first member in squad order (the object alone without a squad) for which found answers
// true; null when none does or for null. Walks the list without copying it: the queries run for
// every unit every tick.
template <typename Pred>
_OBJECT* findMember(const _OBJECT* object, Pred&& found)
{
    if (!object)
        return nullptr;
    const _OBJECTPTRS* list = squadListOf(object);
    if (!list) {
        // The cast lets a const query hand out a mutable member, as do_squad_firstArmed does.
        _OBJECT* self = const_cast<_OBJECT*>(object);
        return found(*self) ? self : nullptr;
    }
    // Index 0 ends the list. The next index is read before the callback runs, so the walk no
    // longer needs this item's link afterwards.
    for (uint32_t index = list->head; index;) {
        const _OBJECTPTRITEM& item = objectPtrItem(index);
        index = item.next;
        if (found(*item.object))
            return item.object;
    }
    return nullptr;
}

// The wrapped visitor answers false each time, so findMember never stops early and reaches every
// member. Null visits nobody.
template <typename Fn>
void forEachMember(const _OBJECT* object, Fn&& visit)
{
    findMember(object, [&visit](_OBJECT& member) {
        visit(member);
        return false;
    });
}

template <typename Fn>
int32_t sumOverMembers(const _OBJECT* object, Fn&& value)
{
    int32_t sum = 0;
    forEachMember(object, [&](const _OBJECT& member) { sum += value(member); });
    return sum;
}

bool isSpecialType(int32_t type)
{
    return typeHas(type, kColThreeFloats);
}

bool hasBoardingState(const _OBJECT& object)
{
    return (object.lObjAttribs3 & kAttr3BoardingBits) != 0;
}

bool typeListsType(int32_t type, int32_t column, int32_t listed)
{
    // The range test comes before the narrowing cast, which could otherwise turn one type into
    // another: 65887 would become 351.
    if (type < 0 || type > INT16_MAX || listed < 0)
        return false;
    return g_itemDb.findLong(int16_t(type), int16_t(column), listed) >= 0;
}

// Answers 0 both for a missing record and for no formation kind. Callers that divide by the kind
// must test for 0 first.
int32_t formationKind(const _OBJECT* object)
{
    const _OBJEXT* ext = objExtOf(object);
    return ext ? ext->sFormationKind : 0;
}

// Step 1 of the join check: the special squad boards the other one.
bool specialBoards(const _OBJECT* object, const _OBJECT* other)
{
    if (object->sGroup == other->sGroup && object->sOperatingMode == other->sOperatingMode)
        return false;
    if (!do_obj_isCol102OrFlag(object) || do_obj_isCol102OrFlag(other))
        return false;
    if (hasBoardingState(*other) || other->sOperatingMode == -1 || (other->lObjAttribs3 & kAttr3Bit31))
        return false;
    // The object may be an ordinary member of a flagged squad, so the special member is looked up
    // and its own type, not the main type, must list the other's type.
    const _OBJECT* special = findSquadMemberWithCol102(const_cast<_OBJECT*>(object));
    return special && typeListsType(special->sGroup, kColJoinableTypes, other->sGroup);
}

// Matters only when the other object's party has bRevealAll set and both records exist. Purposes
// must then be equal, and 1 and 2 clash even with themselves: 3 with 3 passes, 1 with 1 does not.
bool purposesClash(const _OBJECT* object, const _OBJECT* other)
{
    const _PARTY* party = partyRecord(other->sParty);
    const _OBJEXT* a = objExtOf(object);
    const _OBJEXT* b = objExtOf(other);
    if (!party || !party->bRevealAll || !a || !b)
        return false;
    return a->sq_iPurpose != b->sq_iPurpose || a->sq_iPurpose == 1 || a->sq_iPurpose == 2;
}

}  // namespace

int16_t do_squad_getMainType(const _OBJECT* object)
{
    if (!object)
        return 0;
    const _OBJECT* main = findMember(object, [](const _OBJECT& m) { return !isSpecialType(m.sGroup); });
    return main ? main->sGroup : object->sGroup;
}

bool do_squad_mainTypeHasCol31(const _OBJECT* object)
{
    return object && typeHas(do_squad_getMainType(object), kColFormationWidths);
}

int32_t do_squad_getSize(const _OBJECT* object)
{
    return object ? squadBlockGetSize(object) : 0;
}

bool do_obj_isCol102OrFlag(const _OBJECT* object)
{
    if (!object)
        return false;
    if (squadBlockGetSize(object) < 2 && isSpecialType(object->sGroup))
        return true;
    const _OBJEXT* ext = objExtOf(object);
    return ext && (ext->lFlags & kObjExtHasCol102Member);
}

int32_t do_squad_getSizeWithoutSpecial(const _OBJECT* object)
{
    if (!object)
        return 0;
    // At most one member is taken off, however many have the special type: a flagged squad of 6
    // counts as 5.
    return do_squad_getSize(object) - (do_obj_isCol102OrFlag(object) ? 1 : 0);
}

int32_t do_squad_getEnergy(const _OBJECT* object)
{
    return sumOverMembers(object, [](const _OBJECT& m) { return int32_t(m.sEnergy); });
}

int32_t do_squad_getMaxEnergy(const _OBJECT* object)
{
    return sumOverMembers(object, [](const _OBJECT& m) { return typeLong(m.sGroup, kColMaxEnergy); });
}

float do_squad_getDesolation(const _OBJECT* object)
{
    // Members at 50 of 100 and 80 of 100 give 0.5 x 0.8 = 0.4, so the answer is 0.6. A single
    // member at 0 energy brings it to 1; null leaves the product at 1 and answers 0.
    float product = 1.0f;
    forEachMember(object, [&product](const _OBJECT& member) {
        const int32_t maximum = typeLong(member.sGroup, kColMaxEnergy);
        if (maximum > 0)
            product *= float(member.sEnergy) / float(maximum);
    });
    return 1.0f - product;
}

float do_squad_getFightingFactor(const _OBJECT* object)
{
    const int32_t members = sumOverMembers(object, [](const _OBJECT&) { return 1; });
    // Null or an empty list counts no members, and the division below needs at least one.
    if (members == 0)
        return 0.0f;
    const int32_t fighting = sumOverMembers(object, [](const _OBJECT& m) { return do_obj_isFighting(&m) ? 1 : 0; });
    return float(fighting) / float(members);
}

bool do_obj_isFighting(const _OBJECT* object)
{
    if (!object)
        return false;
    if (getRefObjectLive(object->targetObject))
        return true;
    return typeHas(object->sGroup, kColFightsAfterShot) && object->lSinceLastShot < kFightingAfterShotMs;
}

bool do_obj_isUnderAttack(const _OBJECT* object)
{
    if (!object)
        return false;
    const _OBJEXT* ext = objExtOf(object);
    // The stamp in the extension record takes precedence over the object's own. The difference is
    // taken in 64 bits so that it cannot overflow, and a stamp ahead of the clock gives a negative
    // age, which counts as under attack.
    const int32_t stamp = ext ? ext->lTime : object->lLastDamageTick;
    const int64_t since = int64_t(getGameTime()) - stamp;
    return since <= settingsLong(kColUnderAttackPeriod);
}

namespace {

// Follows the command handles from the first one; handle 0 or one that resolves to no command ends
// the search with false.
bool listHasPatrolBegin(const _OBJECT* member)
{
    const _CMDLISTHEADER* list = cmdListOf(member);
    for (uint32_t handle = list ? list->hFirst : 0; handle;) {
        const _GROUPCMD* cmd = groupCmdOf(handle);
        if (!cmd)
            return false;
        if (cmd->sCode == GROUPCMD_JMP_PATROLBEGIN)
            return true;
        handle = cmd->hNext;
    }
    return false;
}

// A member without a command list is idle once the first test is passed; with a list it must still
// be at the first command. A patrol can pass that command again on its round, so a patrolling
// member whose list holds a patrol begin does not count as idle.
bool memberIsIdle(const _OBJECT* member)
{
    if (!do_obj_isIdle(member) || do_obj_isFighting(member))
        return false;
    const _CMDLISTHEADER* list = cmdListOf(member);
    if (!list)
        return true;
    if (member->hCurrentCmd != list->hFirst)
        return false;
    return !(member->lObjAttribs2 & kAttr2Patrolling) || !listHasPatrolBegin(member);
}

}  // namespace

bool do_squad_isIdle(const _OBJECT* object)
{
    // Searches for a busy member and stops at the first one. The null test is needed because
    // findMember also answers null for a null object, which would read as idle.
    return object && !findMember(object, [](const _OBJECT& m) { return !memberIsIdle(&m); });
}

bool do_squad_anyFollowsPath(const _OBJECT* object)
{
    return findMember(object, [](const _OBJECT& m) { return m.sPathIndex > 0; }) != nullptr;
}

int32_t do_squad_countFlagged(_OBJECT* object)
{
    if (!object || !(object->lObjAttribs3 & kAttr3Bit31))
        return 0;
    const int32_t count = sumOverMembers(object, [](const _OBJECT& m) { return hasBoardingState(m) ? 1 : 0; });
    // The number of members is reduced to a yes or no: three members in the boarding state still
    // give 1.
    return count > 0 ? 1 : 0;
}

bool do_squad_anyFlag92Bit24(const _OBJECT* object)
{
    return findMember(object, [](const _OBJECT& m) { return (m.lObjAttribs4 & kAttr4Bit24) != 0; }) != nullptr;
}

bool do_squad_hasGpe131(const _OBJECT* object)
{
    const _OBJEXT* ext = objExtOf(object);
    if (!ext)
        return false;
    GpeTable table;
    // The raw bytes are copied into the table type that gpeHas takes; equal sizes keep the copy
    // from running past either side or leaving entries unset.
    static_assert(sizeof(table) == sizeof(ext->gpeTable));
    std::memcpy(table.data(), ext->gpeTable, sizeof(ext->gpeTable));
    return gpeHas(table, kGpeGroupKey131);
}

_OBJECT* do_squad_firstArmed(const _OBJECT* object)
{
    return findMember(object, [](const _OBJECT& m) { return m.sWeaponType != 0; });
}

int32_t do_squad_getSupply(const _OBJECT* object)
{
    return sumOverMembers(object, [](const _OBJECT& m) { return typeLong(m.sGroup, kColSupply); });
}

int16_t do_squad_getWidth(const _OBJECT* object)
{
    if (!object)
        return 0;
    const int32_t base = typeLong(object->sGroup, kColFormationDepth);
    const int32_t k = formationKind(object);
    if (k == 0 || !do_squad_mainTypeHasCol31(object))
        return int16_t(base);
    // A formation kind of k has k - 1 gaps, and the base extent is added once. Kind 4, spacing 32
    // and base 40 give 32 x 3 + 40 = 136.
    return int16_t(typeLong(object->sGroup, kColFormationSpacing) * (k - 1) + base);
}

int16_t do_squad_getDepth(const _OBJECT* object)
{
    if (!object)
        return 0;
    const int32_t base = typeLong(object->sGroup, kColFormationDepth);
    const int32_t k = formationKind(object);
    if (k == 0 || !do_squad_mainTypeHasCol31(object))
        return int16_t(base);
    const int32_t spacing = typeLong(object->sGroup, kColFormationSpacing);
    const int32_t n = do_squad_getSize(object);
    // Both branches count the gaps between rows, one fewer than the rows with a partial row
    // included. With kind 4, spacing 32 and base 40, 10 members have 2 gaps and give 104, while 8
    // members have 1 gap and give 72.
    if (n % k != 0)
        return int16_t((n / k) * spacing + base);
    return int16_t(base + spacing * (n / k - 1));
}

int32_t do_squad_getRowLength(const _OBJECT* object)
{
    const int32_t k = formationKind(object);
    if (k == 0)
        return 0;
    const int32_t n = do_squad_getSizeWithoutSpecial(object);
    // Counts gaps as do_squad_getDepth does, but leaves out the special member and adds no base
    // extent: 9 counted members at kind 4 give 2 gaps, 8 give 1.
    const int32_t rows = n % k == 0 ? n / k - 1 : n / k;
    return typeLong(do_squad_getMainType(object), kColFormationSpacing) * rows;
}

SquadPoint do_squad_getCenter(const _OBJECT* object, bool countSpecial)
{
    if (!object)
        return {};
    const SquadPoint own{int32_t(objectMapX(*object)), int32_t(objectMapY(*object))};
    if (do_squad_mainTypeHasCol31(object)) {
        const std::optional<_vector2D> centre = getSquadFormationCenter(*object);
        // Falls back to the object's own point when the formation yields no centre.
        return centre ? SquadPoint{int32_t(centre->x), int32_t(centre->y)} : own;
    }
    if (!countSpecial && isSpecialType(object->sGroup))
        return own;
    int32_t sumX = 0;
    int32_t sumY = 0;
    int32_t counted = 0;
    forEachMember(object, [&](const _OBJECT& member) {
        // The sum is cut to whole units after each member, so fractions do not add up: two members
        // at 10.6 sum to 20 and average 10.
        sumX = int32_t(double(sumX) + double(objectMapX(member)));
        // Height is subtracted because a raised member appears further up the map; a height of
        // 11.76 moves it by about 10 units.
        sumY = int32_t(double(sumY) + double(objectMapY(member)) - double(member.fHeight) / kHeightToMap);
        ++counted;
    });
    if (counted == 0)
        return own;
    return {sumX / counted, sumY / counted};
}

void do_squad_getCenter(_OBJECT* object, float& x, float& y)
{
    const SquadPoint centre = do_squad_getCenter(object, true);
    x = float(centre.x);
    y = float(centre.y);
}

SquadPoint do_squad_getRestPos(const _OBJECT* object)
{
    const _OBJEXT* ext = objExtOf(object);
    // Only (0, 0) counts as unset, so a position with a single zero coordinate is still used.
    if (ext && (ext->lLastPosX != 0 || ext->lLastPosY != 0))
        return {ext->lLastPosX, ext->lLastPosY};
    return do_squad_getCenter(object, true);
}

int16_t do_squad_checkJoin(const _OBJECT* object, const _OBJECT* other, int32_t& count, int32_t& specials)
{
    // Cleared before the first return, so each early answer leaves defined values behind.
    count = 0;
    specials = 0;
    if (!object || !other)
        return -1;
    // Boarding is tested first because the type, purpose and stance checks below could refuse such
    // a pair. Answer 2 leaves both out values at 0.
    if (specialBoards(object, other))
        return 2;
    const int16_t ownMain = do_squad_getMainType(object);
    const int16_t otherMain = do_squad_getMainType(other);
    // It is enough that one of the two main types lists the other.
    if (ownMain != otherMain && !typeListsType(ownMain, kColJoinableTypes, otherMain) &&
        !typeListsType(otherMain, kColJoinableTypes, ownMain))
        return -1;
    if (purposesClash(object, other) || do_obj_getStance(object) != do_obj_getStance(other))
        return -1;
    const int32_t ownLargest = typeLong(ownMain, kColLargestSquad);
    const int32_t otherLargest = typeLong(otherMain, kColLargestSquad);
    const int32_t largest = otherLargest > ownLargest ? otherLargest : ownLargest;
    specials = (do_obj_isCol102OrFlag(object) ? 1 : 0) + (do_obj_isCol102OrFlag(other) ? 1 : 0);
    const int32_t otherSize = do_squad_getSizeWithoutSpecial(other);
    if (largest == otherSize)
        return -2;
    // Two special members rule out a whole join even if the numbers fit. With a limit of 10, an
    // object squad of 4 and another of 8, 12 exceeds 10, so count is 10 - 8 = 2 and the answer 1.
    // If the other squad is already above the limit, count turns negative and the answer is -2.
    if (specials > 1 || largest < do_squad_getSizeWithoutSpecial(object) + otherSize) {
        count = largest - otherSize;
        return count > 0 ? 1 : -2;
    }
    // This count includes the other squad's special member, unlike the sizes compared above.
    count = do_squad_getSize(other);
    return 0;
}

void do_squad_setBonusKind(_OBJECT* object)
{
    _OBJECT* special = findSquadMemberWithCol102(object);
    _OBJEXT* ext = getObjExt(object);
    if (!ext)
        return;
    // The old bits go before the special member is examined, so a squad that lost it, or has one
    // of another type, keeps no earlier bonus.
    ext->lFlags &= ~kObjExtBonusBits;
    if (special && special->sGroup == kBonusType)
        ext->lFlags |= bonusBit(special->sSpecialCounters[0]);
}

}  // namespace zq
