// The aim step and the attack checks of armed objects.
#include "objects/motion/aiming.h"

#include "behaviour/weapons/weapons.h"
#include "objects/drawing/objectgfx.h"
#include "objects/motion/collision.h"
#include "objects/motion/movementstep.h"
#include "objects/motion/pathfollowing.h"
#include "objects/queries/lineoffire.h"
#include "objects/queries/objectptrcallbacks.h"
#include "objects/records/objext.h"
#include "objects/records/typeprops.h"
#include "objects/orders/targetlinks.h"
#include "zqgen_lib/geometry/direction32.h"
#include "zqgen_lib/gamefuncs.h"
#include "zqgen_lib/geometry/saturate.h"

#include <cmath>
#include <cstdlib>

namespace zq {

namespace {

// The difference of two 32-step directions folded into 0..16.
int32_t foldedDifference(int32_t a, int32_t b)
{
    // The remainder of a negative difference is negative in C++, hence the added 32 and second
    // remainder. Directions 2 and 30 give -28, then 4; swapped they give 28, which folds to 4 as
    // well.
    const int32_t d = std::abs(((a - b) % 32 + 32) % 32);
    return d > 16 ? 32 - d : d;
}

// The first gfx point of the type in tenths of map units; zero without one.
void firstGfxPoint(const _OBJECT& object, float& x, float& y)
{
    const TypePoints points = typePoints(object.sGroup, TypePointSet::Gfx);
    x = points.empty() ? 0.0f : points.points[0].x;
    y = points.empty() ? 0.0f : points.points[0].y;
}

bool standsStill(const _OBJECT& object)
{
    // Both conditions count: an object at speed 0 that is still partway along a path is not
    // standing still.
    return object.fSpeed == 0.0f && pathPointIndex(object) == 0;
}

// One turn of the aim toward d when the accumulator of the period holds a whole step.
void stepAimToward(_OBJECT& object, int32_t elapsed, int32_t period, int32_t d)
{
    // Time short of a period stays in the accumulator for the next call. The period must be
    // positive, which both calls check, since it is a divisor below.
    object.lTurnAccumulator += elapsed;
    if (object.lTurnAccumulator < period)
        return;
    const int32_t steps = object.lTurnAccumulator / period;
    object.lTurnAccumulator %= period;
    // However many periods have passed, the aim turns one step. With period 100, 80 stored and 150
    // elapsed make 230: two periods are taken off, 30 remain, and the aim moves once.
    if (steps > 0)
        object.sAimDirection = CDirection32::turnTowards(1, object.sAimDirection, d, true);
}

int32_t mapDistance(const _OBJECT& a, const _OBJECT& b)
{
    return objectDistanceTo(b, int32_t(objectMapX(a)), int32_t(objectMapY(a)));
}

}  // namespace

void weaponPoint(const _OBJECT& object, float& x, float& yDoubled)
{
    float px = 0.0f;
    float py = 0.0f;
    firstGfxPoint(object, px, py);
    // The point is in tenths, so x is divided by 10. For y, 0.05 is a tenth halved, and the
    // doubling restores it: a py of 40 lifts the point 2 map units, or 4 in the doubled result.
    x = object.fSubX + float(object.sAnchorX) + px / 10.0f;
    yDoubled = 2.0f * (object.fSubY + float(object.sAnchorY) - py * 0.05f);
}

void turnAimToTarget(_OBJECT& object, int32_t elapsed)
{
    if (!(object.lObjAttribs3 & kAttr3AimAtTarget))
        return;
    // Types with the gate column set hold their aim until the weapon-ready bit is on; other types
    // aim regardless.
    if (!(object.lObjAttribs4 & kAttr4WeaponReady) && typeHas(object.sGroup, kColAimGate))
        return;
    float wx = 0.0f;
    float wy = 0.0f;
    weaponPoint(object, wx, wy);
    // The aim point's y is stored doubled, like the weapon point's, so the two can be subtracted
    // directly.
    const int32_t d = CDirection32::vectorToDir32u(object.fAim[0] - wx, object.fAim[1] - wy);
    // A period of -1 means the aim has no turning rate of its own and depends on the drive
    // direction.
    if (object.sAimTurnPeriod == -1) {
        // At a standstill the whole object is asked to face the target: the target direction
        // becomes the wanted drive direction, and the aim just copies the current one.
        if (standsStill(object)) {
            object.sAimDirectionWanted = object.sDriveDirection;
            object.sDriveDirectionWanted = int16_t(d);
            object.sAimDirection = object.sDriveDirection;
            return;
        }
        // On the move the drive direction is left alone. A target outside the arc brings the aim
        // straight back to the drive direction: with a wanted drive direction of 30, a target at 2
        // is 4 steps off, too far for an arc of 3.
        if (foldedDifference(d, object.sDriveDirectionWanted) > getTypeCol7(object.sGroup)) {
            object.sAimDirectionWanted = object.sDriveDirection;
            object.sAimDirection = object.sDriveDirection;
            return;
        }
        object.sAimDirectionWanted = int16_t(d);
        // Inside the arc the aim turns at the drive's rate, for want of its own.
        if (object.sDriveTurnPeriod > 0)
            stepAimToward(object, elapsed, object.sDriveTurnPeriod, d);
        return;
    }
    // With a period of 0 the aim itself stays put and only the wanted direction is updated.
    if (object.sAimTurnPeriod > 0)
        stepAimToward(object, elapsed, object.sAimTurnPeriod, d);
    object.sAimDirectionWanted = int16_t(d);
}

int32_t weaponMinRange(const _OBJECT& object)
{
    return object.sWeaponType > 0 ? getTypeCol129(object.sWeaponType) : 0;
}

int32_t weaponMaxRange(const _OBJECT& object)
{
    if (object.sWeaponType <= 0)
        return 0;
    const int32_t range = getTypeMaxRange(object.sWeaponType);
    const _OBJEXT* ext = objExtOf(&object);
    if (!ext || !(ext->lFlags & kObjExtHasCol102Member))
        return range;
    const _OBJECT* leader = squadListFirst(squadListOf(&object));
    if (!leader)
        return range;
    // A base range of 200 with a leader factor of 0.25 gives 250; fractions are cut off.
    return truncateToLong(double(range) * (1.0 + double(typeFloat(leader->sGroup, kColRangeBonus, 1))));
}

bool isInWeaponRange(const _OBJECT* target, const _OBJECT* attacker)
{
    if (!attacker || attacker->sWeaponType == 0)
        return false;
    if (!target)
        target = getTargetObject(attacker);
    if (!target)
        return false;
    const int32_t d = mapDistance(*attacker, *target);
    // The minimum range is waived for a target with this bit. Otherwise both limits are exclusive:
    // with a band of 50 to 200, distances 50 and 200 are both out.
    if (target->lObjAttribs4 & kAttr4WeaponOff)
        return d < weaponMaxRange(*attacker);
    return weaponMinRange(*attacker) < d && d < weaponMaxRange(*attacker);
}

bool isWithinAimArc(const _OBJECT& attacker, float aimX, float aimYDoubled)
{
    const int32_t arc = getTypeCol7(attacker.sGroup);
    if (attacker.fSpeed == 0.0f || arc == -1)
        return true;
    float wx = 0.0f;
    float wy = 0.0f;
    weaponPoint(attacker, wx, wy);
    const int32_t d = CDirection32::vectorToDir32u(aimX - wx, aimYDoubled - wy);
    // The arc is measured from the wanted drive direction, as in turnAimToTarget, not from the
    // direction currently faced.
    return foldedDifference(d, attacker.sDriveDirectionWanted) <= arc;
}

bool isWithinReach(const _OBJECT& attacker, float aimX, float aimYDoubled)
{
    float wx = 0.0f;
    float wy = 0.0f;
    weaponPoint(attacker, wx, wy);
    const double dx = double(aimX) - double(wx);
    // Halving the doubled y puts both axes in map units before the distance is taken.
    const double dy = (double(aimYDoubled) - double(wy)) / 2.0;
    return std::sqrt(dx * dx + dy * dy) <= double(getTypeMaxRange(attacker.sWeaponType) + 32);
}

int32_t checkLineOfFire(_OBJECT& attacker, const _OBJECT* target)
{
    const int32_t fromColumn = int32_t(objectMapX(attacker)) / kLineOfFireCell;
    const int32_t fromRow = int32_t(objectMapY(attacker)) / kLineOfFireCell;
    int32_t toColumn = 0;
    int32_t toRow = 0;
    int32_t toHeight = 0;
    if (target) {
        toColumn = int32_t(objectMapX(*target)) / kLineOfFireCell;
        toRow = int32_t(objectMapY(*target)) / kLineOfFireCell;
        toHeight = target->sHeight;
    } else {
        // Without a target the line runs to the stored aim point, whose y must be halved before it
        // becomes a row.
        toColumn = truncateToLong(double(attacker.fAim[0])) / kLineOfFireCell;
        toRow = truncateToLong(double(attacker.fAim[1]) / 2.0) / kLineOfFireCell;
        toHeight = truncateToLong(double(attacker.fAim[2]));
    }
    LineOfFireResult result;
    const bool clear =
        traceLineOfFire(fromColumn, fromRow, attacker.sHeight, toColumn, toRow, toHeight, result, true, true);
    // Stored whether the line is clear or blocked, so even a pure query changes the attacker.
    attacker.fLineOfFire = float(result.endBaseHeight);
    return clear ? 0 : classifyBlockedLine(result);
}

bool solveShot(_OBJECT& attacker, const _OBJECT& target)
{
    float wx = 0.0f;
    float wy = 0.0f;
    weaponPoint(attacker, wx, wy);
    // The target's gfx points where the shot's hit test looks for them: turned with its facing.
    GfxAimPoint best = gfxAimPoint(0, target);
    const int32_t count = objectGfxPoints(target).count;
    // A negative distance marks that no point has been measured yet. Equal distances keep the
    // earlier point, and y counts doubled in the comparison.
    double bestDistance = -1.0;
    for (int32_t i = 0; i < count; ++i) {
        const GfxAimPoint point = gfxAimPoint(i, target);
        const double d = std::hypot(double(point.x) - wx, double(point.y2) - wy);
        if (bestDistance < 0.0 || d < bestDistance) {
            bestDistance = d;
            best = point;
        }
    }
    const float speed = attacker.sWeaponType > 0 ? typeFloat(attacker.sWeaponType, kColShotSpeed) : 0.0f;
    if (!std::isfinite(speed) || speed < 0.0f)
        return false;
    float aimX = best.x;
    float aimY = best.y2;
    // A weapon without a shot speed hits at once: it aims at the point itself. A shot that flies
    // leads a driving target to where both meet.
    if (speed > 0.0f) {
        // A target that is not driving gets zero direction and speed, for which computeIntercept
        // returns the target point unchanged.
        const bool driving = target.fSpeed > 0.0f && target.sPathIndex > 0;
        const float dirX = driving ? waypointDirX(target) : 0.0f;
        const float dirY = driving ? waypointDirY(target) : 0.0f;
        const float targetSpeed = driving ? target.fSpeed : 0.0f;
        if (!CCollision::computeIntercept(wx, wy, speed, 0.0f, best.x, best.y2, dirX, dirY, targetSpeed, aimX, aimY))
            return false;
    }
    // Written only after the last failure exit, so a false answer leaves the previous aim point in
    // place.
    attacker.fAim[0] = aimX;
    attacker.fAim[1] = aimY;
    // The height of the point the shot's hit test aims at: a shot aimed at height 0 is a ground
    // shot and never tests its target.
    attacker.fAim[2] = float(target.sHeight) - 1.0f + best.height;
    return true;
}

bool canAttack(_OBJECT* attacker, _OBJECT* target)
{
    if (!attacker || !target || attacker->sWeaponType <= 0)
        return false;
    // A target with this bit is a probe: the range, arc and reach tests are skipped for it.
    const bool probe = (target->lObjAttribs4 & kAttr4WeaponOff) != 0;
    // Answers from here on go through this helper, which for a probe clears the aiming bit, so
    // that turnAimToTarget does not turn the attacker toward a probe's aim point.
    const auto result = [&](bool answer) {
        if (probe)
            attacker->lObjAttribs3 &= ~kAttr3AimAtTarget;
        return answer;
    };
    if (!(attacker->lObjAttribs4 & kAttr4WeaponOff)) {
        // The party indexes the visibility array, so its range is checked first. An attacker with
        // the weapon-off bit skips the visibility test altogether.
        const int32_t party = attacker->sParty;
        if (party < 0 || party >= kPartyCount || !target->partyVisibility[party])
            return result(false);
    }
    if (!probe && !isInWeaponRange(target, attacker))
        return result(false);
    if (!do_type_getClassWeapon(attacker->sWeaponType, target))
        return result(false);
    const int32_t mode = typeLong(attacker->sWeaponType, kColTargetMode);
    // The shot is solved before the arc and reach tests because they read the aim point it stores.
    // Indirect weapons skip all three and keep their old aim point.
    if (mode != kTargetModeIndirect) {
        if (!solveShot(*attacker, *target))
            return result(false);
        if (!probe && (!isWithinAimArc(*attacker, attacker->fAim[0], attacker->fAim[1]) ||
                       !isWithinReach(*attacker, attacker->fAim[0], attacker->fAim[1])))
            return result(false);
    }
    switch (mode) {
    case kTargetModeAlways:
    case kTargetModeIndirect:
        return result(true);
    case kTargetModeClearLine:
        return result(checkLineOfFire(*attacker, target) == 0);
    // The remaining modes refuse only answer 1, an obstacle; height differences, answers 2 and 3,
    // still allow the attack, unlike in the clear-line mode.
    default:
        return result(checkLineOfFire(*attacker, target) != kLineBlockedFully);
    }
}

}  // namespace zq
