// Probe objects: creation, threat registration, damage received and the attack evaluation.
#include "behaviour/weapons/probeobjects.h"

#include "behaviour/combat/damage.h"
#include "behaviour/combat/energy.h"
#include "behaviour/effects/effectspawner.h"
#include "behaviour/state/objectpredicates.h"
#include "behaviour/state/referencevectors.h"
#include "behaviour/squads/squads.h"
#include "behaviour/weapons/weaponfigures.h"
#include "map/level/levelcalls.h"
#include "map/search/attribsearch.h"
#include "movement/pathfastcheck.h"
#include "objects/motion/aiming.h"
#include "objects/records/objext.h"
#include "objects/records/typeprops.h"
#include "objects/world/objectcreation.h"
#include "objects/world/objectworld.h"
#include "objects/world/sectors.h"
#include "zqgen_lib/diagnostics/dbglog.h"
#include "zqgen_lib/geometry/saturate.h"
#include "zqgen_lib/itemdb/idbhelpers.h"
#include "zqgen_lib/time/gametime.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>

namespace zq {

namespace {

// Collects the weapon figures of armed units in a table on a probe object and scores an attack
// launched from the probe's place. do_probe_create comes first: it files the record and zeroes the
// table, and do_probe_addThreat ignores an object that is not filed as a probe. Each registered
// unit adds to buckets chosen by threatIndex, which do_probe_getDamageReceived later weights with
// a type's defences. do_probe_calcValue sets that loss against the damage the squad could deal,
// the way to the probe and the line between them, placing scratch records rather than moving live
// units.
constexpr int16_t kColMode1Weapon = 153;
constexpr int16_t kColSuicideDamage = 346;
constexpr int16_t kColPriorityTarget = 353;
constexpr int16_t kColArmourRow = 144;
constexpr int16_t kColArmourFlagA = 467;
constexpr int16_t kColEngages = 469;
constexpr int16_t kColClass470 = 470;
constexpr int16_t kColClass474 = 474;
constexpr int16_t kColDamageKind = 138;
constexpr int16_t kColCol470Scale = 477;
constexpr int16_t kColWeaponFigures = 128;
constexpr int16_t kSuicideDivisorRow = 850;
constexpr int16_t kScratchAttackerType = 13;
constexpr int16_t kFlyingHeight = 128;
constexpr int32_t kSettleMs = 12000;
constexpr float kFixedTravelTime = 20000.0f;
constexpr uint32_t kLineBlockMask = 0x80000000u;
constexpr uint32_t kAttr2Listed = 1u << 31;
constexpr float kHeightToScreen = 1.176f;
constexpr int32_t kProbeVector = 0;

bool isThreatBucketKind(int32_t kind)
{
    return kind >= 0 && kind <= 3;
}

// The point a squad is judged from: its centre once it settled more than 12 s ago, else its last
// position when it has one, else its centre.
SquadPoint squadPoint(const _OBJECT* object)
{
    // A settle time of 0 means not settled, and a last position of (0, 0) means none. Settled at
    // 5000, a squad is still judged from its last position at 17000 and from its centre at 17001.
    const _OBJEXT* ext = objExtOf(object);
    if (ext && !(ext->lSettleTime != 0 && getGameTime() - ext->lSettleTime > kSettleMs) &&
        (ext->lLastPosX != 0 || ext->lLastPosY != 0))
        return {ext->lLastPosX, ext->lLastPosY};
    return do_squad_getCenter(object, true);
}

int32_t weaponOf(int32_t type, int32_t mode)
{
    if (mode == 0)
        return typeLong(type, kColWeapon);
    if (mode == 1)
        return typeLong(type, kColMode1Weapon);
    return 0;
}

// A record that stands at the map point and changes nothing outside itself.
void placeScratch(_OBJECT& scratch, int32_t x, int32_t y)
{
    // fSubX and fSubY are offsets from the anchor, so the anchor comes off the map point first.
    scratch.fSubX = float(x - scratch.sAnchorX);
    scratch.fSubY = float(y - scratch.sAnchorY);
}

float rate(int32_t weapon, int32_t targetType)
{
    return do_weapon_getDamagePerSecond(weapon, targetType);
}

// Weights one group's three buckets by the defence of the same kind; the kind-2 bucket also holds
// kind 3, which therefore meets defence 2. kind1Scale touches the kind-1 bucket alone.
float groupSum(const _OBJECT& probe, bool air, ThreatVariant variant, const float f[3], float kind1Scale)
{
    return probeThreat(probe, threatIndex(air, variant, 0)) * f[0] +
           probeThreat(probe, threatIndex(air, variant, 2)) * f[2] +
           probeThreat(probe, threatIndex(air, variant, 1)) * f[1] * kind1Scale;
}

}  // namespace

int32_t threatIndex(bool air, ThreatVariant variant, int32_t kind)
{
    int32_t bucket = -1;
    if (kind == 0)
        bucket = 0;
    else if (kind == 2 || kind == 3)
        bucket = 1;
    else if (kind == 1)
        bucket = 2;
    if (bucket < 0)
        return -1;
    // Air adds 9 and each variant 3: air, Col474, kind 1 gives 9 + 6 + 2 = 17, the last bucket
    // before the two sums at 18 and 19.
    return (air ? 9 : 0) + int32_t(variant) * 3 + bucket;
}

float probeThreat(const _OBJECT& probe, int32_t index)
{
    // An index of -1 from threatIndex reads as 0 here and is ignored by the setter, so neither
    // touches the record outside the table.
    if (index < 0 || index >= kThreatValues)
        return 0.0f;
    return readRecordView<float>(probe, kThreatTable + size_t(index) * sizeof(float));
}

void setProbeThreat(_OBJECT& probe, int32_t index, float value)
{
    if (index >= 0 && index < kThreatValues)
        writeRecordView(probe, kThreatTable + size_t(index) * sizeof(float), value);
}

bool isThreatProbe(const _OBJECT* object)
{
    return object && (object->lObjAttribs4 & kAttr4Probe) && object->sFilingX[kGridProbe] != kNotFiled;
}

_OBJECT* do_probe_create(int32_t x, int32_t y, int16_t type, int16_t party, int16_t mode)
{
    if (x < 0 || y < 0 || x >= g_mapPixelSize.width || y >= g_mapPixelSize.height)
        return nullptr;
    CObjectWorld& world = objectWorld();
    // Creation must not file the probe in the grid of its type's class. The world's flag is put
    // back before the null check, so a failed creation restores it too.
    const bool noGrid = std::exchange(world.noGrid, true);
    _OBJECT* probe = createObject(world, party, type, int16_t(x), int16_t(y), kTypeHandler, kTypeHandler, kTypeValue,
                                  kTypeValue, kTypeValue, &world.mainUsed, &world.mainFree);
    world.noGrid = noGrid;
    if (!probe)
        return nullptr;
    // Both attribute changes precede the insert, so the filing already sees a probe.
    probe->lObjAttribs4 |= kAttr4Probe;
    probe->lObjAttribs2 &= ~kAttr2Listed;
    sectorsInsertObject(world.pbsectors, probe);
    // The table lies over ordinary record fields from the move target on, so whatever creation
    // left there would otherwise count as threat.
    for (int32_t i = 0; i < kThreatValues; ++i)
        setProbeThreat(*probe, i, 0.0f);
    do_obj_setSelectable(probe, 0);
    probe->lObjAttribs2 &= ~kAttr2CanBeDamaged;
    probe->sWeaponType = 0;
    probe->sOperatingMode = mode;
    return probe;
}

// Reference vector 0 lists the units already counted, so a unit met again by a later search adds
// nothing. The figures are those of the weapon carried at the first meeting.
void do_probe_addThreat(_OBJECT* probe, _OBJECT* unit)
{
    if (!isThreatProbe(probe) || !unit || unit == probe || do_col_contains(probe, kProbeVector, unit))
        return;
    do_col_add(probe, kProbeVector, unit, false);
    const int32_t weapon = unit->sWeaponType;
    // A weapon with both columns set counts as Col474, since that column is asked first.
    ThreatVariant variant = ThreatVariant::Plain;
    if (typeLong(weapon, kColClass474) != 0)
        variant = ThreatVariant::Col474;
    else if (typeLong(weapon, kColClass470) != 0)
        variant = ThreatVariant::Col470;
    const int32_t kind = typeLong(weapon, kColDamageKind);
    const float figure = do_weapon_getKindFactor(kind) * do_weapon_getValue(0, weapon) * 1.0f;
    const auto add = [&](bool air) {
        if (!isThreatBucketKind(kind))
            return;
        const int32_t index = threatIndex(air, variant, kind);
        setProbeThreat(*probe, index, probeThreat(*probe, index) + figure);
    };
    // Value 2 adds the full figure to the ground and the air half alike; other values fill no
    // bucket.
    switch (typeLong(weapon, kColEngages)) {
    case 0: add(false); break;
    case 1: add(true); break;
    case 2: add(false); add(true); break;
    default: break;
    }
    // The two sums grow whatever the weapon engages and whatever its damage kind, even when no
    // bucket was filled.
    setProbeThreat(*probe, kThreatKind3Sum, probeThreat(*probe, kThreatKind3Sum) + do_weapon_getValue(3, weapon));
    setProbeThreat(*probe, kThreatKind2Sum, probeThreat(*probe, kThreatKind2Sum) + do_weapon_getValue(2, weapon));
}

// Adds up the three variant groups of the ground or air half, each weighted by the type's
// defences. Col474 threat counts only for a type that passes the armour test, and Plain threat
// counts in full.
float do_probe_getDamageReceived(const _OBJECT* probe, int32_t type, bool flying)
{
    if (!probe)
        return 0.0f;
    const int32_t armour = typeLong(type, kColArmourRow);
    const float f[3] = {do_type_getDefence(armour, 0), do_type_getDefence(armour, 1), do_type_getDefence(armour, 2)};
    const bool passes = do_type_passesArmourTest(type);
    const bool flagA = typeLong(type, kColArmourFlagA) != 0;
    float r = passes ? groupSum(*probe, flying, ThreatVariant::Col474, f, 1.0f) : 0.0f;
    // With flag A the Col470 group counts in full. Without it the settings factor scales all three
    // kinds for a flying unit, but only kind 1 for one on the ground.
    if (flagA)
        r += groupSum(*probe, flying, ThreatVariant::Col470, f, 1.0f);
    else if (flying)
        r += groupSum(*probe, true, ThreatVariant::Col470, f, 1.0f) * settingsFloat(kColCol470Scale);
    else
        r += groupSum(*probe, false, ThreatVariant::Col470, f, float(settingsLong(kColCol470Scale)));
    r += groupSum(*probe, flying, ThreatVariant::Plain, f, 1.0f);
    return r;
}

ProbeValue do_probe_calcValue(_OBJECT* object, const _OBJECT* probe, int32_t mode, float speed,
                              std::span<_OBJECT* const> targets, float involatility, float pushDx, float pushDy,
                              bool debug)
{
    if (!object || !probe)
        return {};
    const int32_t type = object->sGroup;
    // At least one member is assumed, so an empty squad does not zero the damage dealt.
    const int32_t members = std::max(1, do_squad_getSize(object));
    const SquadPoint q = squadPoint(object);
    const int32_t weapon = weaponOf(type, mode);
    const bool flying = do_type_isFlying(type, mode);
    const int32_t px = truncateToLong(double(objectMapX(*probe)));
    const int32_t py = truncateToLong(double(objectMapY(*probe)));

    const float received = do_probe_getDamageReceived(probe, type, flying);
    // Only ground types need a path; flying ones skip the check. The -1 for type and key sets this
    // result apart from a reachable place without a target, which returns 0 and -1.
    if (!flying && do_path_fastCheck(type, q.x, q.y, px, py) == 0)
        return {kProbeUnreachable, -1, -1};
    const float loss = do_type_getSquadSuicideDps(mode, type, members) + received;

    // The attacker: a scratch unit of type 13 of the object's party, armed with the weapon, at the
    // probe's place; each target is asked as a scratch copy standing at its squad point.
    _OBJECT attacker;
    std::memset(static_cast<void*>(&attacker), 0, sizeof attacker);
    // After the memset both would be 0, which could be read as a real object's number.
    attacker.sObjNr = -1;
    attacker.lUniqueId = -1;
    attacker.sGroup = kScratchAttackerType;
    attacker.sParty = object->sParty;
    attacker.sWeaponType = int16_t(weapon);
    attacker.sHeight = attacker.sHeightWanted = flying ? kFlyingHeight : 0;
    attacker.fHeight = float(attacker.sHeight);
    placeScratch(attacker, px, py);

    float best = 0.0f;
    int32_t bestType = 0;
    int32_t bestKey = -1;
    _OBJECT scratch;
    for (_OBJECT* target : targets) {
        if (!target || !do_obj_isVulnerable(target))
            continue;
        // The copy is placed at the squad point while the live target keeps its position and its
        // grid cells.
        std::memcpy(static_cast<void*>(&scratch), target, sizeof scratch);
        const SquadPoint at = squadPoint(target);
        placeScratch(scratch, at.x, at.y);
        if (!canAttack(&attacker, &scratch))
            continue;
        float v = rate(weapon, target->sGroup);
        // The weights steer only the choice of target. A type 33 at rate 10 counts as 50, or 35 if
        // it is also a selectable priority target, and beats a type 20 at rate 25, which counts as
        // 30.
        switch (target->sGroup) {
        case 33: case 331: case 683: v *= 5.0f; break;
        case 20: case 332: case 685: v *= 1.2f; break;
        default: break;
        }
        if (typeLong(target->sGroup, kColPriorityTarget) != 0)
            v *= do_obj_isSelectable(target) ? 0.7f : 1.3f;
        // The strict comparison keeps the first of equal targets and never picks one with a rate
        // of 0.
        if (v > best) {
            best = v;
            bestType = target->sGroup;
            bestKey = target->sOpsId;
        }
    }

    // Uses the plain rate again, without the weights: 4 members at rate 10 deal 40, even if the
    // target was chosen at 50.
    const float dealt = float(members) * (bestType != 0 ? rate(weapon, bestType) : 0.0f);
    float seconds = kFixedTravelTime;
    // The push is taken off the squad's point before measuring. With 300 and 400 left on the axes
    // and speed 50, this gives 500 / 50 = 10.
    if (speed != 0.0f)
        seconds = std::hypot(float(q.x) - pushDx - float(px), float(q.y) - pushDy - float(py)) / speed;
    // Dealt 60, loss 40, 10 seconds and involatility 2 give 60 - 40 - 20 = 0. The bonuses then add
    // 1000 for having a target to hurt, 200 for dealing more than is lost and 500 for an unblocked
    // line, 1700 in all.
    float e = (dealt - loss) - seconds * involatility;
    if (dealt > 0.0f)
        e += 1000.0f;
    if (loss < dealt)
        e += 200.0f;
    if (do_map_checkLine(kLineBlockMask, q.x, q.y, px, py).isNone())
        e += 500.0f;
    if (debug) {
        char text[128];
        std::snprintf(text, sizeof text, "\\r%.2f;\\g%.2f;secs:%.2f;\\b=%.2f", double(loss), double(dealt),
                      double(seconds), double(e));
        // The height is scaled to screen units and subtracted, so the text appears at the probe's
        // raised position.
        addOtaoText(int16_t(px),
                    int16_t(truncateToLong(double(objectMapY(*probe)) - double(probe->fHeight) / kHeightToScreen)), text);
    }
    return {truncateToLong(double(e)), bestType, bestKey};
}

bool do_type_isFlying(int32_t type, int32_t mode)
{
    // The answer decides which half of the threat table is read, whether a path is required and
    // the scratch attacker's height.
    switch (type) {
    case 321: case 350: case 352: case 472: case 579: return true;
    case 709: case 715: return mode == 1;
    default: return false;
    }
}

float do_type_getSquadSuicideDps(int32_t mode, int32_t type, int32_t members)
{
    if (mode != 1)
        return 0.0f;
    if (type == 348 || type == 472 || type == 714)
        return float(typeLong(type, kColSuicideDamage) * members);
    // This type's figure does not grow with the squad: a maximum energy of 400 over a divisor of
    // 20 gives 20 for any number of members.
    if (type == 848) {
        // An item table too short to hold the divisor's row gives 0 before the row is read.
        if (g_itemDb.itemCount <= kSuicideDivisorRow)
            return 0.0f;
        const float divisor = typeFloat(kSuicideDivisorRow, kColWeaponFigures, 1);
        // A divisor of 0 (or one that is no number) gives no figure rather than a division by it.
        if (!(divisor != 0.0f) || !std::isfinite(divisor))
            return 0.0f;
        return float(do_type_getMaxEnergy(type)) / divisor;
    }
    return 0.0f;
}

}  // namespace zq
