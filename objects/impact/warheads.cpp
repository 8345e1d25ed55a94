// The special effects of a shot's warhead.
#include "objects/impact/warheads.h"

#include "behaviour/buildings/complexes.h"
#include "behaviour/combat/damage.h"
#include "behaviour/state/objectflags.h"
#include "behaviour/state/objectpredicates.h"
#include "objects/motion/aiming.h"
#include "objects/queries/areaqueries.h"
#include "objects/records/gpetable.h"
#include "objects/records/typeprops.h"
#include "objects/world/objectcreation.h"
#include "objects/world/objectptrs.h"
#include "objects/world/objectworld.h"

#include <vector>

namespace zq {

namespace {

// Applies the special effects a shot's type asks for at its impact. The entry function reads one
// type column per effect, where 0 means the effect is absent, and calls the matching helper with
// the shot's map point. The area effects share hostilesAround for their candidates and then filter
// these by the susceptibility columns, type class or airborne state. Effects that need an object
// of their own create it through createAnnounced.
constexpr uint8_t kGpeWeaponBlock = 5;
constexpr uint8_t kGpeDisabled = 6;
constexpr int32_t kWeaponBlockValue = 35;
constexpr int32_t kDisabledValue = 1;
constexpr int32_t kScntShotType = 1;
constexpr int32_t kColSalvo = 128;  // value 2: shots per salvo

struct Point {
    int32_t x;
    int32_t y;
};

// Column 468 (or 467) of the type is one of the two values; a missing cell reads 0.
bool columnIs(int32_t type, int32_t column, int32_t a, int32_t b)
{
    const int32_t value = typeLong(type, column);
    return value == a || value == b;
}

// The hostile objects of the shot's party within the radius of the point, in list order.
std::vector<_OBJECT*> hostilesAround(const _OBJECT& shot, Point at, int32_t radius)
{
    std::vector<_OBJECT*> found;
    // When no pointer list is free the result is empty, so the calling warhead affects nobody.
    _OBJECTPTRS* list = GetNextFreeObjectPtrs();
    if (!list)
        return found;
    LockAndClearObjectPtrs(list, __FILE__, __LINE__);
    collectHostileObjectsInRadius(list, at.x, at.y, radius, shot.sParty, false);
    // The members are copied out before the list is cleared and released, so callers walk their
    // own vector while they create objects or change members.
    found = objectPtrsMembers(list);
    clearObjectPtrs(list);
    releaseObjectPtrs(list);
    return found;
}

// An announced object of party 0 at the point.
_OBJECT* createAnnounced(int16_t type, Point at)
{
    CObjectWorld& world = objectWorld();
    // The world's announce setting is shared state: it is forced to 1 just for this creation and
    // then put back to whatever the caller had.
    const int32_t announce = world.announce;
    world.announce = 1;
    _OBJECT* object = createMainObject(world, 0, type, int16_t(at.x), int16_t(at.y));
    world.announce = announce;
    return object;
}

void createImpactMarker(const _OBJECT& shot, Point at)
{
    // The marker carries the shot's type in its scnt, and creation may fail, in which case nothing
    // is marked.
    if (_OBJECT* marker = createAnnounced(kTypeImpactMarker, at))
        do_obj_setScnt(marker, kScntShotType, shot.sGroup);
}

void disable(const _OBJECT& shot, Point at, int32_t radius)
{
    const int32_t blockTime = typeLong(shot.sGroup, kColDisablingWarhead, 1);
    const int32_t disabledTime = typeLong(shot.sGroup, kColDisablingWarhead, 2);
    for (_OBJECT* member : hostilesAround(shot, at, radius)) {
        // A member that still has key 6 is passed over entirely, so a second hit neither restarts
        // nor lengthens its times.
        if (!columnIs(member->sGroup, kColSusceptibility468, 1, 2) || gpeHasKey(member, kGpeDisabled))
            continue;
        // The blocked bit guards key 5: a member already blocked keeps its present entry and gets
        // key 6 alone.
        if (!(member->lObjAttribs4 & kAttr4WeaponBlocked)) {
            member->lObjAttribs4 |= kAttr4WeaponBlocked;
            gpeAdd(member, kGpeWeaponBlock, blockTime, kWeaponBlockValue, 0);
        }
        gpeAdd(member, kGpeDisabled, disabledTime, kDisabledValue, 0);
    }
}

void stun(const _OBJECT& shot, Point at, int32_t radius)
{
    const int32_t duration = typeLong(shot.sGroup, kColStunningWarhead, 1);
    for (_OBJECT* member : hostilesAround(shot, at, radius)) {
        if (getTypeClass(member->sGroup) != 3 || do_obj_isAirborne(member))
            continue;
        // Values 0 and 1 qualify here, so a type without a column 467 cell can be stunned, while
        // the attaching warhead asks for 1 or 2 and passes such a type over.
        if (columnIs(member->sGroup, kColSusceptibility467, 0, 1))
            do_obj_setFlag92Bit26(member, true, duration);
    }
}

// The attaching warhead acts once per salvo: with the salvo's last shot (every shot of a weapon
// that fires one per salvo).
bool isLastOfSalvo(const _OBJECT& shot)
{
    // Burst indices count from 0: with three shots per salvo only index 2 passes, and with a value
    // of 0 or 1 every shot does.
    const int32_t perSalvo = typeLong(shot.sGroup, kColSalvo, 2);
    return perSalvo <= 1 || shot.sBurstShotIndex == perSalvo - 1;
}

void attach(const _OBJECT& shot, Point at, int32_t radius)
{
    if (!isLastOfSalvo(shot))
        return;
    const float factor = typeFloat(shot.sGroup, kColAttachingWarhead, 1);
    // The shot's airborne state is read once, and members in the other state are skipped.
    const bool airborne = do_obj_isAirborne(&shot);
    for (_OBJECT* member : hostilesAround(shot, at, radius)) {
        if (!columnIs(member->sGroup, kColSusceptibility467, 1, 2) || do_obj_isAirborne(member) != airborne)
            continue;
        const bool large = getTypeClass(member->sGroup) == 4 &&
                           complexGetDiamondSize(member->sGroup) >= kLargePlasmaDiamond;
        // The effect object is placed at the member's own map point, not at the impact.
        const Point where{int32_t(objectMapX(*member)), int32_t(objectMapY(*member))};
        _OBJECT* effect = createAnnounced(large ? kTypePlasmaEffectLarge : kTypePlasmaEffect, where);
        if (!effect)
            continue;
        // The strength scales with the member's armour value and loses its fraction: armour 50
        // with factor 0.25 gives 12.5, stored as 12.
        const float armour = typeFloat(member->sGroup, kColArmourRow, 2);
        effect->lLongValue = int32_t(armour * factor);
        setRefFromObject(effect->orderTarget, member);
    }
}

}  // namespace

void do_shot_warheadEffects(_OBJECT* shot, _OBJECT* target)
{
    if (!shot)
        return;
    const int32_t type = shot->sGroup;
    const Point at{int32_t(objectMapX(*shot)), int32_t(objectMapY(*shot))};
    int32_t extra = 0;
    // A missing column 468 cell reads 0 and so counts as susceptible to the extra damage. Without
    // a hit target, extra stays 0.
    if (target && columnIs(target->sGroup, kColSusceptibility468, 0, 2))
        extra = typeLong(type, kColExtraDamage);
    if (typeLong(type, kColImpactMarker) != 0)
        createImpactMarker(*shot, at);
    const int32_t disableRadius = typeLong(type, kColDisablingWarhead, 0);
    // The shot set-up keeps the special-impact flag in the handler word.
    if (disableRadius != 0 && shot->sHandlerWord == 1)
        disable(*shot, at, disableRadius);
    if (const int32_t stunRadius = typeLong(type, kColStunningWarhead, 0); stunRadius != 0)
        stun(*shot, at, stunRadius);
    if (const int32_t attachRadius = typeLong(type, kColAttachingWarhead, 0); attachRadius != 0)
        attach(*shot, at, attachRadius);
    // The extra damage is worked out first but dealt last, after the marker and the area warheads
    // have run.
    if (target && extra != 0)
        do_obj_hit(target, shot, 1, int16_t(extra), 1.0f, -1);
}

}  // namespace zq
