// Target scan, target keeping, the fire-at-target step and the reload.
#include "objects/processing/targetscan.h"

#include "behaviour/events/events.h"
#include "behaviour/party/party.h"
#include "behaviour/squads/squadleader.h"
#include "behaviour/state/mirroredsetters.h"
#include "behaviour/weapons/preferredtargets.h"
#include "behaviour/weapons/weapons.h"
#include "objects/messages/objectmessages.h"
#include "objects/motion/aiming.h"
#include "objects/orders/targetlinks.h"
#include "objects/placed/opsobjects.h"
#include "objects/queries/targetsearch.h"
#include "objects/records/objext.h"
#include "objects/records/typeprops.h"
#include "objects/world/objectworld.h"
#include "zqgen_lib/geometry/direction32.h"
#include "zqgen_lib/geometry/saturate.h"

#include <algorithm>
#include <iterator>

namespace zq {

namespace {

// Picks targets, drops lost ones, decides on each tick whether a shot goes off, and reloads. A
// found target becomes the linked object, which the keeping step checks; it then steers the next
// scan through lScanAccumulator. Firing and reloading share the salvo index sBurstShotIndex: the
// first shot needs a loaded weapon, the later ones only the salvo interval. The target of a shot
// is stored as a number that rememberedTarget turns back into an object.
constexpr uint32_t kAttr3Inactive26 = 1u << 26;
constexpr int16_t kStateNoScan = 6;
constexpr int16_t kShotsPerSalvo = 2;    // column 128 element
constexpr int16_t kSalvoInterval = 3;    // column 128 element
constexpr int32_t kSpreadStep = 23;
constexpr int32_t kSpreadRange = 100;

int32_t weaponValue(const _OBJECT& object, int16_t column, int32_t n = 0)
{
    // An object without a weapon type reads 0 in every weapon column, so callers need no test of
    // their own.
    return object.sWeaponType > 0 ? typeLong(object.sWeaponType, column, n) : 0;
}

// A preferred target was set: the extension still names one.
bool preferredTargetSet(const _OBJECT* object)
{
    const _OBJEXT* ext = objExtOf(object);
    return ext && ext->preferredTarget.sObjNr != -1;
}

void clearPreferredTarget(_OBJECT* object)
{
    if (_OBJEXT* ext = objExtOf(object))
        ext->lWord124 = -1;
    do_obj_setPreferredTarget(nullptr, object, true);
    do_obj_setPreferredTargetGroup(0, object, true);
}

// The scan gate: steps 1 to 4.
bool mayScan(const _OBJECT* object)
{
    if (object->lObjAttribs3 & kAttr3Inactive26)
        return false;
    const int32_t cls = getTypeClass(object->sGroup);
    // Types of classes 4 and 5 scan only while they are in their party's main network; no party
    // record or no main network stops them too.
    if (cls == 4 || cls == 5) {
        const _PARTY* party = partyRecord(object->sParty);
        if (!party || party->sMainNetwork == -1 || object->sResNetIndex != party->sMainNetwork)
            return false;
    }
    if (object->sState == kStateNoScan || (object->lObjAttribs3 & kAttr3NoTargetScan))
        return false;
    // kAttr4ScanBit30 lifts this block but not the kAttr3NoTargetScan block above.
    if ((object->lObjAttribs4 & kAttr4NoTargetScan) && !(object->lObjAttribs4 & kAttr4ScanBit30))
        return false;
    if (weaponValue(*object, kColLeaderScans) != 0 && !do_squad_isLeaderFree(object))
        return false;
    return true;
}

bool linkFound(_OBJECT* object, _OBJECT* candidate)
{
    if (!candidate)
        return false;
    setLinkedObject(object, candidate);
    return true;
}

bool fullSearch(_OBJECT* object)
{
    int32_t key = -1;
    if (weaponValue(*object, kColPreferOrdered) != 0) {
        const _OBJEXT* ext = objExtOf(object);
        const int32_t ordered = ext ? ext->lWord124 : -1;
        // The key has three cases: -1 when the weapon does not prefer ordered targets, the ordered
        // id when there is one, and kNoOrderedTargetKey when the weapon would prefer one but none
        // is set.
        key = ordered != -1 ? ordered : kNoOrderedTargetKey;
        if (ordered != -1 && !findObjectByOpsId(ordered))
            clearPreferredTarget(object);
    }
    return linkFound(object, findTarget(object, key, getTargetObject(object), false));
}

void setAimWantedToAim(_OBJECT* object)
{
    do_obj_setAimDirectionWanted(object, object->sAimDirection, true);
}

}  // namespace

bool scanForTargets(_OBJECT* object, int32_t elapsed)
{
    if (!object || !mayScan(object))
        return false;
    // -1 asks for a scan at once: the accumulator restarts at 0 and the period test below is
    // passed over. keepsLinkedTarget sets it after losing a target.
    const bool first = object->lScanAccumulator == -1;
    if (first)
        object->lScanAccumulator = 0;
    // A preference whose link is gone is forgotten, unless the weapon is set to keep it.
    if (!getLinkedObject(object) && preferredTargetSet(object) && weaponValue(*object, kColKeepPreferred) == 0)
        clearPreferredTarget(object);
    object->lScanAccumulator += elapsed;
    if (object->lScanAccumulator >= kScanPeriod)
        object->lScanAccumulator %= kScanPeriod;
    else if (!first)
        return false;
    if (object->sWeaponType <= 0)
        return false;
    findTarget(object, -1, nullptr, true);
    ++object->lScanCounter;
    // Every kFullSearchEvery-th scan searches afresh even with a linked target. The scans between
    // search again only if there is no link or it does not match the preference.
    if (object->lScanCounter % kFullSearchEvery == 0)
        return fullSearch(object);

    _OBJECT* linked = getLinkedObject(object);
    if (!linked)
        return fullSearch(object);
    const _OBJEXT* ext = objExtOf(object);
    _OBJECT* preferred = ext ? objExtGetPreferredTarget(ext) : nullptr;
    // The preferred object is offered to the search first, and the full search follows only if
    // that finds nothing.
    if (preferred && preferred != linked) {
        if (linkFound(object, findTarget(object, -1, preferred, false)))
            return true;
        return fullSearch(object);
    }
    if (ext && ext->lWord124 != -1 && ext->lWord124 != linked->sOpsId)
        return fullSearch(object);
    // False means that no new link was made; the present target stays linked.
    if (!ext || ext->sPreferredTargetType == 0 || linked->sGroup == ext->sPreferredTargetType)
        return false;
    return fullSearch(object);
}

bool keepsLinkedTarget(_OBJECT* object)
{
    // No target counts as kept, since there is nothing to drop.
    if (!object || object->targetObject.sObjNr == -1)
        return true;
    _OBJECT* linked = getLinkedObject(object);
    if (linked && !canAttack(object, linked)) {
        dropLinkedObject(object);
        setAimWantedToAim(object);
        // A target that can no longer be attacked shifts the next scan by this amount, while a
        // target that is gone sets -1 below and is replaced without waiting.
        object->lScanAccumulator += kScanDelayAfterDrop;
        return false;
    }
    if (isLinkedObjectLive(object))
        return true;
    if (objectsOnHostPath())
        setAimWantedToAim(object);
    object->lScanAccumulator = -1;
    dropLinkedObject(object);
    return false;
}

bool fireAtTargetStep(_OBJECT* object, _OBJECT* target, int32_t elapsed)
{
    if (!object || !(object->lObjAttribs3 & kAttr3AimAtTarget) || !(object->lObjAttribs4 & kAttr4WeaponReady) ||
        (object->lObjAttribs4 & kAttr4WeaponBlocked) || object->sWeaponType <= 0)
        return false;
    float wx = 0.0f;
    float wy = 0.0f;
    weaponPoint(*object, wx, wy);
    const auto dx = float(truncateToLong(double(object->fAim[0]) - double(wx)));
    const auto dy = float(truncateToLong(double(object->fAim[1]) - double(wy)));
    // The weapon fires only when its aim matches the direction to the aim point exactly, in 32
    // directions, measured from the weapon point in whole units.
    if (CDirection32::vectorToDir32u(dx, dy) != object->sAimDirection)
        return false;
    const int32_t shots = weaponValue(*object, kColWeaponValues, kShotsPerSalvo);
    // Stored as the object number plus 1, so 0 can mean no target and object 0 is kept as 1.
    const auto remember = [&] { object->hRememberedTarget = target ? uint32_t(target->sObjNr) + 1 : 0; };
    if (object->sBurstShotIndex == 0 && do_obj_isLoadedForShot(object)) {
        if (shots > 1)
            object->sBurstShotIndex = 1;
        remember();
        return true;
    }
    const int32_t interval = weaponValue(*object, kColWeaponValues, kSalvoInterval);
    // Later shots of a salvo do not ask for a loaded weapon. With 3 shots the index goes 0 to 1 on
    // the first, 1 to 2 on the second and back to 0 on the third, where the loaded test applies
    // again.
    if (shots > 1 && object->sBurstShotIndex > 0 && interval > 0) {
        object->lBurstAccumulator += elapsed;
        if (object->lBurstAccumulator >= interval) {
            // The rest carries over to the next shot, but a call fires one shot at most, however
            // much time has passed.
            object->lBurstAccumulator %= interval;
            remember();
            object->sBurstShotIndex = int16_t((object->sBurstShotIndex + 1) % shots);
            return true;
        }
    }
    return false;
}

void reloadWeaponStep(_OBJECT* object, int32_t elapsed)
{
    if (!object || (object->lObjAttribs3 & kAttr3ReloadHeld))
        return;
    const int32_t reload = getWeaponReloadTime(*object);
    // With no target left, a broken-off salvo starts over at its first shot. This comes before the
    // loaded test, so it also happens while the weapon is loaded.
    if (objectsOnHostPath() && weaponValue(*object, kColKeepSalvo) == 0 && !getLinkedObject(object) &&
        !getTargetObject(object))
        object->sBurstShotIndex = 0;
    if ((object->lObjAttribs2 & kAttr2WeaponLoaded) || reload <= 0)
        return;
    object->lReloadAccumulator += elapsed;
    if (object->lReloadAccumulator < reload)
        return;
    // With a reload time of 3000, an accumulator of 3040 loads the weapon and keeps 40 for the
    // next reload.
    object->lReloadAccumulator %= reload;
    object->lObjAttribs2 |= kAttr2WeaponLoaded;
    do_event_fire(object, kEventWeaponLoaded, false);
    // Runs 0, 23, 46, 69, 92, 15 and so on. As 23 and 100 have no common factor, all 100 values
    // come up before one repeats.
    object->sSpreadIndex = int16_t((object->sSpreadIndex + kSpreadStep) % kSpreadRange);
    std::fill(std::begin(object->fShotOffsets), std::end(object->fShotOffsets), 0.0f);
}

_OBJECT* rememberedTarget(const _OBJECT* object)
{
    if (!object || object->hRememberedTarget == 0)
        return nullptr;
    _OBJECT* target = objectWorld().mainObject(int32_t(object->hRememberedTarget) - 1);
    // A slot that is free or whose object is destroyed answers null, so callers must expect the
    // target to vanish between the shot and this call.
    return target && target->lUniqueId != -1 && !target->bDestroyed ? target : nullptr;
}

}  // namespace zq
