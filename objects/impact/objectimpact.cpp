// The impact of a shot.
#include "objects/impact/objectimpact.h"

#include "behaviour/combat/damage.h"
#include "behaviour/combat/push.h"
#include "behaviour/drawing/screengeometry.h"
#include "behaviour/effects/effectspawner.h"
#include "behaviour/events/events.h"
#include "behaviour/state/objectflags.h"
#include "behaviour/state/objecttimers.h"
#include "behaviour/weapons/weapons.h"
#include "objects/impact/shotviews.h"
#include "objects/impact/splashdamage.h"
#include "objects/impact/warheads.h"
#include "objects/messages/groupmessages.h"
#include "objects/records/objext.h"
#include "objects/records/typeprops.h"
#include "objects/world/objectworld.h"
#include "zqgen_lib/geometry/direction32.h"
#include "zqgen_lib/geometry/saturate.h"
#include "zqgen_lib/random/random.h"

#include <algorithm>
#include <cmath>

namespace zq {

namespace {

constexpr int32_t kBlastLifetime = 2000;
constexpr float kBlastRadiusDivisor = 2.5f;
constexpr float kBlastRadiusScale = 1.2f;
constexpr int32_t kPushTurn = 330;   // the push direction turns by -30 .. +30 degrees
constexpr int32_t kPushSpread = 61;
constexpr int32_t kMaxGroupByte = 255;

// The damage factor of each damage kind against armour.
float kindFactor(int32_t kind)
{
    switch (kind) {
    case 1:
        return 2.0f;
    case 2:
        return 1.5f;
    case 3:
        return 3.0f;
    default:
        return 1.0f;
    }
}

// The damage factor of the shot's type against the target: the target's defence against the
// shot's damage kind (its armour, less its squad's shield bonus) times the kind's factor.
float damageFactor(const _OBJECT& shot, const _OBJECT& target)
{
    const int32_t kind = typeLong(shot.sGroup, kColWeaponKind);
    return do_type_getFloatB(&target, kind) * kindFactor(kind);
}

// A shielded target (its squad's shield flag) that defends against the shot's kind reports the
// hit, and its shield generator answers once per period.
void shieldReaction(const _OBJECT& shot, _OBJECT* target)
{
    if (!do_squad_hasShieldFlag(target) || do_type_getFloatB(target, typeLong(shot.sGroup, kColWeaponKind)) <= 0.0f)
        return;
    do_event_fire(target, kEventShieldHit, false);
    _OBJECT* lead = findSquadMemberWithCol102(target);
    if (!lead)
        lead = target;
    if (lead->sGroup != kTypeShieldGenerator || do_timer_isRunning(lead, 0))
        return;
    do_event_fire(lead, kEventShieldGenerator, false);
    do_timer_start(lead, typeLong(kTypeShieldGenerator, kColShieldPeriod), false, 0, true);
}

// A destroyed target is pushed away from the impact (splash) or along the shot's flight, the
// direction turned by a random -30 .. +30 degrees.
void pushDestroyed(const _OBJECT& shot, _OBJECT* target, float x, float y, bool splash)
{
    float dx = shot.fFlight[3];
    float dy = shot.fFlight[4] * 0.5f;
    if (splash) {
        dx = objectMapX(*target) - x;
        dy = objectMapY(*target) - y;
        const float length = std::sqrt(dx * dx + dy * dy);
        if (length > 0.0f) {
            dx /= length;
            dy /= length;
        }
    }
    const int32_t angle = (int32_t(CDirection32::vectorToAngle(dx, dy)) + kPushTurn + zq::rand() % kPushSpread) % 360;
    do_obj_push(target, CDirection32::dirX(float(angle)), CDirection32::dirY(float(angle)),
                typeFloat(shot.sGroup, kColPushStrength));
}

struct EffectGroup {
    int32_t count = 0;
    int32_t spread = 0;
};

// The message carries count and spread as bytes: the host makes what its clients are told.
EffectGroup readGroup(int32_t type, int32_t column)
{
    return {std::clamp(typeLong(type, column, 0), 0, kMaxGroupByte), std::clamp(typeLong(type, column, 1), 0, kMaxGroupByte)};
}

// An offset within the spread; drawn from the presentation generator, never the game's.
int32_t jitter(int32_t spread)
{
    return int32_t(visualRandom().next() % uint32_t(2 * spread + 1)) - spread;
}

struct Jittered {
    int32_t x;
    int32_t y;
};

Jittered jittered(int32_t x, int32_t y, int32_t spread)
{
    const int32_t jx = jitter(spread);
    const int32_t jy = jitter(spread);
    return {x + jx, y + jy};
}

// count effects of the code around the point, each at a new jittered point.
void scatter(const EffectGroup& group, int32_t x, int32_t y, uint16_t code, int32_t param)
{
    Jittered p = jittered(x, y, group.spread);
    for (int32_t i = 0; i < group.count; ++i) {
        addOtao(int16_t(p.x), int16_t(p.y), code, param);
        p = jittered(x, y, group.spread);
    }
}

// The ring: per repetition an inner effect at a quarter and an outer one at half the radius, each
// at a random angle that is also its parameter.
void scatterRing(const EffectGroup& group, int32_t x, int32_t y, int32_t radius)
{
    Jittered p = jittered(x, y, group.spread);
    for (int32_t i = 0; i < group.count; ++i) {
        const int32_t a = int32_t(visualRandom().next() % 360);
        addOtao(int16_t(p.x + int32_t(float(radius) * CDirection32::dirX(float(a)) / 4.0f)),
                int16_t(p.y + int32_t(float(radius) * CDirection32::dirY(float(a)) / 4.0f)), kOtaoImpactRing, a);
        const int32_t b = int32_t(visualRandom().next() % 360);
        addOtao(int16_t(p.x + int32_t(float(radius) * CDirection32::dirX(float(b)) / 2.0f)),
                int16_t(p.y + int32_t(float(radius) * CDirection32::dirY(float(b)) / 2.0f)), kOtaoImpactRing,
                b + kImpactRingOuterBit);
        p = jittered(x, y, group.spread);
    }
}

void mirrorGroup(const EffectGroup& group, int32_t x, int32_t y, uint16_t code, int32_t param)
{
    if (group.count == 0)
        return;
    writeHostMessage(NetMsg<NETMSG_ADDOTAO_PARAM_MULTI>{uint8_t(group.count), uint8_t(group.spread), int16_t(x),
                                                         int16_t(y), code, param});
}

// The visual effects of the impact at the map point: the host tells the clients groups 1, 2 and 4
// (each once; the ring stays local), then every group is made here.
void impactEffects(const _OBJECT& shot, int32_t x, int32_t y)
{
    const int32_t type = shot.sGroup;
    const EffectGroup group1 = readGroup(type, kColImpactGroup1);
    const EffectGroup group2 = readGroup(type, kColImpactGroup2);
    const EffectGroup ring = readGroup(type, kColImpactRing);
    const EffectGroup group4 = readGroup(type, kColImpactGroup4);
    const int32_t radius = do_shot_getSplashRadius(&shot);
    const int32_t blast = impactBlastParam(radius);
    mirrorGroup(group1, x, y, kOtaoImpactSpark, kImpactSparkParam);
    mirrorGroup(group2, x, y, kOtaoImpactSmoke, kImpactSmokeParam);
    mirrorGroup(group4, x, y, kOtaoImpactBlast, blast);
    const LocalOtaoScope local;
    scatter(group1, x, y, kOtaoImpactSpark, kImpactSparkParam);
    scatter(group2, x, y, kOtaoImpactSmoke, kImpactSmokeParam);
    scatterRing(ring, x, y, radius);
    scatter(group4, x, y, kOtaoImpactBlast, blast);
}

}  // namespace

int32_t impactBlastParam(int32_t splashRadius)
{
    return kBlastLifetime * 65536 + int32_t(float(splashRadius) / kBlastRadiusDivisor * kBlastRadiusScale);
}

bool hitTargetObject(_OBJECT* shot, int16_t* damageOut, int32_t x, int32_t y, _OBJECT* target, bool splash)
{
    if (damageOut)
        *damageOut = 0;
    if (!shot)
        return false;
    if (!target)
        target = getRefObjectLive(shot->orderTarget);
    if (!target)
        return false;
    const float px = x == -1 ? objectMapX(*shot) : float(x);
    const float py = x == -1 ? objectMapY(*shot) : float(y);
    setLastHitPoint(*target, int16_t(px), int16_t(py));
    float damage = float(shot->sShotDamage) * damageFactor(*shot, *target);
    if (splash) {
        const float dx = objectMapX(*target) - objectMapX(*shot);
        const float dy = objectMapY(*target) - objectMapY(*shot);
        damage *= do_shot_splashBandFactor(std::sqrt(dx * dx + dy * dy), do_shot_getSplashRadius(shot)) *
                  typeFloat(shot->sGroup, kColSplash, 1);
    }
    const int16_t dealt = int16_t(std::clamp<int32_t>(truncateToLong(damage), INT16_MIN, INT16_MAX));
    if (damageOut)
        *damageOut = dealt;
    shieldReaction(*shot, target);
    const bool destroyed = do_obj_hit(target, shot, splash ? 2 : 1, dealt, do_type_getWeaponRate(shot->sGroup),
                                      shot->sObjNr);
    if (!destroyed)
        return false;
    pushDestroyed(*shot, target, px, py, splash);
    return true;
}

void objectImpact(_OBJECT* shot, int32_t x, int32_t y3, int32_t z, bool hitTarget, bool hitGround)
{
    if (!shot)
        return;
    const bool splashes = typeLong(shot->sGroup, kColWeaponKind) == 1;
    bool fired = false;
    if (hitTarget) {
        _OBJECT* target = getRefObjectLive(shot->orderTarget);
        int32_t event = target ? typeLong(target->sGroup, kColImpactEvent) : 0;
        if (event == 0)
            event = kEventImpact;
        int16_t damage = 0;
        const bool destroyed = hitTargetObject(shot, &damage, -1, -1, nullptr, false);
        if (destroyed || damage > 0) {
            if (event == kEventImpact)
                event = kEventImpactDamage;
            else if (event == kEventImpactAlt)
                event = kEventImpactAltDamage;
        }
        do_event_fire(shot, event, false);
        fired = true;
        do_shot_warheadEffects(shot, target);
        if (splashes)
            do_shot_splashDamage(shot, getRefObject(shot->orderTarget));
    }
    // A shot that met its target and the ground in one step has taken effect at the target.
    if (hitGround && !fired) {
        do_event_fire(shot, kEventImpact, false);
        if (splashes)
            do_shot_splashDamage(shot, nullptr);
        do_shot_warheadEffects(shot, nullptr);
    }
    const int32_t y = int32_t(float(y3) * 0.5f - float(z) / kHeightToScreen);
    impactEffects(*shot, x, y);
    shot->bDeleted = 1;
}

}  // namespace zq
