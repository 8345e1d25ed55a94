// Squad upkeep: start phases and the bonus kind of the extension record.
#include "behaviour/squads.h"

#include "objects/objectptrs.h"
#include "objects/objectworld.h"
#include "objects/objext.h"
#include "objects/typeprops.h"

#include <vector>

namespace zq {

namespace {

// Computes squad-wide values from the member list: staggered start phases, the bonus bits in the
// extension record and the mean position. The functions do not depend on each other's results, and
// squadMembersOrSelf lets the first and last treat a lone object as a squad of one.
constexpr int16_t kBonusType = 351;
constexpr int32_t kColFightsAfterShot = 108;
constexpr int32_t kFightingAfterShotMs = 8000;

uint32_t bonusBit(int16_t kind)
{
    switch (kind) {
    case 1:
        return 0x40000;
    case 2:
        return 0x80000;
    case 3:
        return 0x20000;
    default:
        return 0;
    }
}

}  // namespace

void do_squad_assignLanes(_OBJECT*) {}

void do_squad_formationStep(_OBJECT*) {}

void do_squad_spreadTimes(_OBJECT* object)
{
    if (!object)
        return;
    const std::vector<_OBJECT*> members = squadMembersOrSelf(object);
    // Four members give a step of 125 and phases 0, 125, 250 and 375. The division is in floating
    // point, so the fraction is dropped only per member and does not build up.
    const double step = 500.0 / double(members.size());
    for (size_t i = 0; i < members.size(); ++i)
        members[i]->lAvoidPhase = int32_t(double(i) * step);
}

void do_squad_setBonusKind(_OBJECT* object)
{
    _OBJECT* special = findSquadMemberWithCol102(object);
    _OBJEXT* ext = getObjExt(object);
    if (!ext)
        return;
    // Cleared first, so a squad whose special member is gone or has changed kind does not keep the
    // old bonus.
    ext->lFlags &= ~kObjExtBonusBits;
    if (special && special->sGroup == kBonusType)
        ext->lFlags |= bonusBit(special->sSpecialCounters[0]);
}

bool do_obj_isFighting(const _OBJECT* object)
{
    if (!object)
        return false;
    if (getRefObjectLive(object->targetObject))
        return true;
    // Reached only without a live target; the time limit keeps such types fighting between shots.
    return typeHas(object->sGroup, kColFightsAfterShot) && object->lSinceLastShot < kFightingAfterShotMs;
}

void do_obj_upkeepStep(_OBJECT*) {}

void do_squad_getCenter(_OBJECT* object, float& x, float& y)
{
    x = 0.0f;
    y = 0.0f;
    // The outputs are already zero here, so an empty list gives (0, 0) and no division.
    const std::vector<_OBJECT*> members = squadMembersOrSelf(object);
    if (members.empty())
        return;
    for (const _OBJECT* member : members) {
        x += objectMapX(*member);
        y += objectMapY(*member);
    }
    x /= float(members.size());
    y /= float(members.size());
}

}  // namespace zq
