// Splash damage of a shot.
#include "objects/impact/splashdamage.h"

#include "behaviour/state/objectpredicates.h"
#include "objects/impact/objectimpact.h"
#include "objects/queries/areaqueries.h"
#include "objects/queries/lineoffire.h"
#include "objects/records/typeprops.h"
#include "objects/world/objectptrs.h"
#include "objects/world/partyrelations.h"

namespace zq {

namespace {

// Deals a shot's splash damage to the objects around its map point. The entry function takes the
// radius from the shot's type, gathers candidates into a borrowed pointer list, drops the excluded
// object and puts each remaining live member through the party, airborne and line-of-fire tests
// before handing it to hitTargetObject. The list is locked before it is filled, then cleared and
// released once the walk is over.
bool isSplashRelation(uint8_t relation)
{
    return relation == 0 || relation == 32 || relation == 33;
}

// The blast reaches the member unless raised ground stands between the two 16-unit cells.
bool blastReaches(int32_t x, int32_t y, const _OBJECT& member)
{
    // Only the return value matters here; the result record is filled because the call takes one.
    // Map units become cells by integer division, so x 40 lies in cell 2.
    LineOfFireResult out;
    return traceLineOfFire(x / kLineOfFireCell, y / kLineOfFireCell, 0, int32_t(objectMapX(member)) / kLineOfFireCell,
                           int32_t(objectMapY(member)) / kLineOfFireCell, 0, out, true, false);
}

bool takesSplash(const _OBJECT& shot, const _OBJECT& member, int32_t x, int32_t y)
{
    if (shot.sParty <= 0 || member.sParty <= 0)
        return false;
    if (!isSplashRelation(getPartyRelation(shot.sParty, member.sParty)))
        return false;
    // A shot in the air spares members on the ground, and the other way round.
    if (do_obj_isAirborne(&shot) != do_obj_isAirborne(&member))
        return false;
    return blastReaches(x, y, member);
}

}  // namespace

int32_t do_shot_getSplashRadius(const _OBJECT* shot)
{
    return shot ? typeLong(shot->sGroup, kColSplash, 0) : 0;
}

float do_shot_splashBandFactor(float distance, int32_t radius)
{
    if (radius <= 0)
        return 0.0f;
    // With radius 100, distance 50 gives 0.5 and the second factor, distance 80 gives 0.8 and the
    // third, which has no upper limit.
    const float ratio = distance / float(radius);
    if (ratio <= kSplashBand1)
        return settingsFloat(kColSplashBands, 0);
    if (ratio <= kSplashBand2)
        return settingsFloat(kColSplashBands, 1);
    return settingsFloat(kColSplashBands, 2);
}

void do_shot_splashDamage(_OBJECT* shot, const _OBJECT* excluded)
{
    const int32_t radius = do_shot_getSplashRadius(shot);
    if (radius <= 0)
        return;
    const int32_t x = int32_t(objectMapX(*shot));
    const int32_t y = int32_t(objectMapY(*shot));
    _OBJECTPTRS* list = GetNextFreeObjectPtrs();
    if (!list)
        return;
    LockAndClearObjectPtrs(list, __FILE__, __LINE__);
    collectObjectsInRadius(list, x, y, radius);
    if (excluded)
        removeFromObjectPtrs(list, const_cast<_OBJECT*>(excluded));
    for (_OBJECT* member : objectPtrsMembers(list)) {
        if (member->bDeleted || member->bDestroyed || !takesSplash(*shot, *member, x, y))
            continue;
        int16_t damage = 0;
        hitTargetObject(shot, &damage, x, y, member, true);
    }
    clearObjectPtrs(list);
    releaseObjectPtrs(list);
}

}  // namespace zq
