// Damage, hits, the party damage notification and the destruction check.
#include "behaviour/combat/damage.h"

#include "behaviour/developer/devvariables.h"
#include "behaviour/effects/effectspawner.h"
#include "behaviour/handlers/defaulthandlers.h"
#include "behaviour/combat/energy.h"
#include "behaviour/events/events.h"
#include "behaviour/combat/objectkill.h"
#include "behaviour/handlers/objectrequests.h"
#include "behaviour/party/party.h"
#include "behaviour/state/referencevectors.h"
#include "behaviour/squads/squadleader.h"
#include "objects/messages/groupmessages.h"
#include "objects/world/objectworld.h"
#include "objects/records/objext.h"
#include "objects/records/typeprops.h"
#include "zqgen_lib/diagnostics/dbglog.h"
#include "zqgen_lib/time/gametime.h"
#include "zqgen_lib/itemdb/idbhelpers.h"

#include <cstdio>

namespace zq {

namespace {

constexpr int32_t kColWeaponFigures = 128;

// One switch for every party. do_obj_hit tests it and do_party_notifyDamage tests it again, so
// direct callers of the latter are covered too.
bool g_damageNotify = true;

bool isShielded(const _OBJECT& object)
{
    return (object.lObjAttribs2 & kAttr2Shielded) && holderCount(&object) > 0;
}

// Damage after shield, the no-damage debug variable, halving and the type's damage factor.
int32_t adjustedDamage(const _OBJECT& target, int32_t damage)
{
    // A shielded target still goes through the rest of do_obj_hit with damage 0: message, party
    // notice and hit event happen, only the energy stays.
    if (isShielded(target) || GetDevVariable(kDbgNoDamage) != 0)
        damage = 0;
    // Integer division turns a damage of 1 into 0, and the next test then returns that 0 before
    // the minimum of 1 can apply.
    if (target.lObjAttribs3 & kAttr3HalvesDamage)
        damage /= 2;
    // Zero must leave here, otherwise the minimum below would make a shielded hit cost 1 point. A
    // type with fewer than two values in the energy column has no factor.
    if (damage == 0 || g_itemDb.getCount(target.sGroup, kColEnergy) < 2)
        return damage;
    // The product is truncated, but a hit that got this far costs at least 1: damage 2 with factor
    // 0.3 gives 0.6, truncated to 0, returned as 1.
    const int32_t factored = int32_t(typeFloat(target.sGroup, kColEnergy, 1) * float(damage));
    return factored <= 0 ? 1 : factored;
}

const char* typeName(int32_t type)
{
    // The negative test comes first because the cast to size_t would turn a negative type into a
    // huge index.
    if (type < 0 || size_t(type) >= g_itemDb.itemNames.size())
        return "";
    return g_itemDb.itemNames[size_t(type)].text();
}

// A percentage of the maximum energy; 0 without one.
float percentOf(float value, int32_t maxEnergy)
{
    return maxEnergy > 0 ? 100.0f * value / float(maxEnergy) : 0.0f;
}

void showDamageText(const _OBJECT& target, int32_t damage, float rate)
{
    const int32_t setting = GetDevVariable(kDbgDamageText);
    if (setting == 0)
        return;
    const int32_t maxEnergy = do_obj_getMaxEnergy(&target);
    // Setting 0 selects the long form in damageText, so the log gets the full figures whichever
    // form the map text uses.
    const std::string longText = damageText(0, damage, rate, maxEnergy);
    dbgLog("[dmg] %40s(%5d) %s\n", typeName(target.sGroup), int(target.sObjNr), longText.c_str());
    const std::string shown = damageText(setting, damage, rate, maxEnergy);
    addOtaoText(int16_t(objectMapX(target)), int16_t(objectMapY(target)), shown.c_str());
}

void destroyAndKill(_OBJECT* object)
{
    // Shared by the immediate and the delayed destruction. The 0 makes it a kill that is not
    // silent, so the loss notice and the death event still come.
    destroyYourself(object);
    do_obj_kill(object, 0);
}

}  // namespace

std::string damageText(int32_t setting, int32_t damage, float rate, int32_t maxEnergy)
{
    char text[128];
    const float perSecond = float(damage) * rate;
    if (setting == 1)
        std::snprintf(text, sizeof text, "-%d %2d%%", int(damage), int(percentOf(float(damage), maxEnergy)));
    else if (setting == 2)
        std::snprintf(text, sizeof text, "sec: -%.02f %.02f%%", double(perSecond),
                      double(percentOf(perSecond, maxEnergy)));
    else
        std::snprintf(text, sizeof text, "- %3d(%.02f/s) hp (=%.02f%%/s)", int(damage), double(perSecond),
                      double(percentOf(perSecond, maxEnergy)));
    return text;
}

void do_obj_applyDamage(int16_t damage, _OBJECT* attacker, _OBJECT* target, float rate)
{
    // A hit reduced to 0 ends here, so it does not refresh the last-damage ticks.
    if (!target || damage == 0)
        return;
    // Negative damage becomes a positive change and so adds energy, up to the maximum.
    do_obj_addEnergy(target, -int32_t(damage));
    const int32_t now = getGameTime();
    target->lLastDamageTick = now;
    _OBJEXT* ext = getObjExt(target);
    if (!ext)
        return;
    ext->lTime = now;
    const _OBJECT* parent = attacker ? getRefObject(attacker->parentRef) : nullptr;
    // Without a parent, or with a parent whose key is -1, the key of an earlier attacker's parent
    // stays in the record.
    if (parent && parent->sOpsId != -1)
        ext->lWord112 = parent->sOpsId;  // the key of the last attacker's parent
    showDamageText(*target, damage, rate);
}

bool do_obj_hit(_OBJECT* target, _OBJECT* attacker, int16_t kind, int16_t damage, float rate, int32_t hitData)
{
    if (!target)
        return false;
    // A target that cannot be damaged still fires the hit event, so its handlers react although no
    // energy is lost.
    if (!(target->lObjAttribs2 & kAttr2CanBeDamaged)) {
        do_event_fire(target, kEventHit, false);
        return false;
    }
    // Kinds other than 1 and 2 leave the request at 0 and skip the absorb question, so such hits
    // cannot be absorbed here.
    const int32_t absorbRequest = kind == 1 ? kReqAbsorbHit1 : kind == 2 ? kReqAbsorbHit2 : 0;
    if (absorbRequest && do_obj_request(target, attacker, absorbRequest, hitData).isTrue()) {
        do_event_fire(target, kEventHitAbsorbed, false);
        return false;
    }
    // Sent for squad leaders only, and before the damage is worked out, so clients also hear of
    // hits that end up costing nothing.
    if (do_squad_isLeader(target))
        writeHostObjectMessage(*target, NetMsg<NETMSG_OBJECTHIT>{});
    const int32_t adjusted = adjustedDamage(*target, damage);
    // The party is charged the adjusted damage, not the energy really lost: 50 damage on an object
    // with 20 energy left counts as 50.
    if (g_damageNotify)
        do_party_notifyDamage(target->sParty, adjusted);
    do_obj_applyDamage(int16_t(adjusted), attacker, target, rate);
    do_event_fire(target, kEventHit, false);
    return do_obj_checkDestroyed(target);
}

bool do_obj_checkDestroyed(_OBJECT* object)
{
    // The running timer keeps further hits during the death delay from firing the event again or
    // restarting the delay.
    if (!object || object->sEnergy > 0 || object->bDestroyed || object->timers[kDeathDelayTimer].isRunning())
        return false;
    do_event_fire(object, kEventDestructionStarts, false);
    const int32_t delay = typeLong(object->sGroup, kColDeathDelay);
    if (delay > 0) {
        object->timers[kDeathDelayTimer].start(delay, false);
        // True although the object still exists; do_obj_stepDeathDelay finishes the destruction
        // later.
        return true;
    }
    destroyAndKill(object);
    return true;
}

bool do_obj_isVulnerable(const _OBJECT* object)
{
    return object && (object->lObjAttribs2 & kAttr2CanBeDamaged) && !isShielded(*object);
}

void do_obj_stepDeathDelay(_OBJECT* object, int32_t elapsedMs)
{
    // An object killed by other means during its delay is already marked destroyed and must not be
    // killed a second time.
    if (!object || object->bDestroyed || !object->timers[kDeathDelayTimer].isRunning())
        return;
    if (object->timers[kDeathDelayTimer].advance(elapsedMs) > 0)
        destroyAndKill(object);
}

float do_type_getWeaponRate(int32_t type)
{
    const float interval = typeFloat(type, kColWeaponFigures, 1);
    if (interval == 0.0f)
        return 0.0f;
    // The interval is in milliseconds: value 2 of 3 with an interval of 500 gives 3 / 0.5 = 6 per
    // second.
    return typeFloat(type, kColWeaponFigures, 2) / (interval / 1000.0f);
}

void do_party_enableDamageNotify(bool on)
{
    // Switching off only stops new entries; damage already added and a pending flag stay in the
    // party record.
    g_damageNotify = on;
}

bool do_party_isDamageNotifyOn()
{
    return g_damageNotify;
}

void do_party_notifyDamage(int32_t party, int32_t damage)
{
    _PARTY* record = partyRecord(party);
    if (!g_damageNotify || !record)
        return;
    // The damage accumulates over hits while the flag merely marks that something is pending. A
    // damage of 0 sets the flag as well.
    record->lDamageTaken += damage;
    record->lPartyFlags |= kPartyDamagePending;
}

}  // namespace zq
