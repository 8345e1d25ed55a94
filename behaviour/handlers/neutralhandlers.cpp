// The native handlers of the objects of no race: resource fields that regrow and open passages
// for harvesters, the plasma burn, the toxic area, the shot blocker, the ghost building, the pod
// and snare props, the interface element, and the requests of buildings in general and of the EMP
// weapon.
#include "behaviour/handlers/handlers.h"
#include "behaviour/handlers/neutralhandlers.h"

#include "behaviour/buildings/complexes.h"
#include "behaviour/buildings/controlsequences.h"
#include "behaviour/combat/damage.h"
#include "behaviour/combat/energy.h"
#include "behaviour/combat/objectkill.h"
#include "behaviour/drawing/colorscale.h"
#include "behaviour/events/events.h"
#include "behaviour/handlers/handlerpatterns.h"
#include "behaviour/party/partycolors.h"
#include "behaviour/state/objectflags.h"
#include "behaviour/state/objectpredicates.h"
#include "behaviour/state/objecttimers.h"
#include "commands/session/localparty.h"
#include "objects/messages/objectmessages.h"
#include "objects/records/gpetable.h"
#include "objects/records/typeprops.h"
#include "objects/world/objectworld.h"
#include "objects/world/sectors.h"
#include "zqgen_lib/random/random.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace zq {

namespace {

// Drives neutral objects through numbered events and answers the numbered requests put to them. An
// event handler typically starts a timer when its object enters, and the event of that timer later
// does the work, so an object's behaviour is a chain of timers. The event handlers here change
// nothing unless objectsOnHostPath() holds, and they return true either way; the request handlers
// make no such test and return none for codes they do not serve. Per-object state lives in the
// special counters, while tuning values come from the columns of the object's type. The one state
// shared between objects is the start offset of the snares, which each entering snare advances.
constexpr int32_t kEventEntered = 299;
constexpr int32_t kEventTimer0 = 328;
// The event numbers do not follow the timer indices: timer 1 reports as 330 and timer 2 as 329. A
// timer started with index n must be handled under the matching constant.
constexpr int32_t kEventTimer1 = 330;
constexpr int32_t kEventTimer2 = 329;
constexpr int32_t kEventTimer5 = 465;
constexpr int32_t kEventStopped = 437;
constexpr int32_t kEventSnareActive = 356;
constexpr int32_t kEventCaught = 450;
constexpr int32_t kRequestApproach = 1;
constexpr int32_t kRequestOpen = 2;
constexpr int32_t kRequestClose = 3;
constexpr int32_t kRequestValue = 40;
constexpr int32_t kRequestShotTest = 60;
constexpr int16_t kColNarrowFootprint = 11;
constexpr int16_t kColRegrowth = 377;
constexpr int16_t kColArea = 478;
constexpr int16_t kColHarmedKind = 468;
constexpr int16_t kColClass = 98;
constexpr int32_t kRegrowMs = 1000;
constexpr int32_t kBurnAfterMs = 5000;
constexpr int32_t kToxicTickMs = 1000;
constexpr uint32_t kToxicColour = 0xFF005020;
constexpr int32_t kToxicPeriodBase = 12500;
constexpr uint32_t kAttr3Harmful = 1u << 23;
constexpr uint32_t kAttr3Unbuilt = 1u << 22;
constexpr uint32_t kAttr4Researching = 1u << 15;
constexpr float kShotBlockerHalfLength = 128.0f;
constexpr int32_t kGhostCheckMs = 250;
constexpr int32_t kPodCheckMs = 200;
constexpr int32_t kSnareStep = 250;
constexpr int32_t kSnareCycle = 5000;
constexpr int32_t kSnareReachExtra = 512;
constexpr int16_t kSnareSpared1 = 909;
constexpr int16_t kSnareSpared2 = 910;
constexpr uint8_t kSnareGpeKey = 3;
constexpr int32_t kSnareGpeMs = 6000;
constexpr int32_t kFootprintCells = 8;
constexpr int32_t kCellSize = 16;
constexpr int32_t kInterfaceLifeMs = 20000;

// The snares' shared start offset: game-world state, put back to 0 by the level start.
int32_t g_snarePhase = 0;

// Counters are numbered from 1 in this code but stored from 0, so counter 9 is read from slot 8. A
// number outside 1 to 9 reads as 0 instead of reaching past the array.
int16_t cnt(const _OBJECT& o, int32_t k)
{
    return k >= 1 && k <= 9 ? o.sSpecialCounters[k - 1] : int16_t(0);
}

// Saturates instead of wrapping, so a table value of 40000 becomes 32767 and not a negative
// number.
int16_t clampWord(int64_t v)
{
    return int16_t(std::clamp<int64_t>(v, std::numeric_limits<int16_t>::min(), std::numeric_limits<int16_t>::max()));
}

// ---- resources ----

RequestAnswer resourceRequest(_OBJECT* object, _OBJECT* asker, int32_t request)
{
    if (!object)
        return RequestAnswer::none();
    switch (request) {
    case kRequestApproach: return RequestAnswer::integer(0);
    case kRequestOpen: {
        // Only an asker whose type has 1 in column 11 gets the narrow passage. A null asker falls
        // through to the three-block one.
        const bool narrow = asker && typeLong(asker->sGroup, kColNarrowFootprint, 0) == 1;
        do_obj_placeControls(object, narrow ? "c_open_1block" : "c_open_3block");
        return RequestAnswer::integer(1);
    }
    case kRequestClose:
        do_obj_placeControls(object, "c_close");
        return RequestAnswer::integer(1);
    default: return RequestAnswer::none();
    }
}

// Entering starts a repeating one-second timer, and each of its events adds the regrowth amount
// from the settings. The amount is read again at each event, so a changed setting takes effect at
// the next second.
bool resourceEvent(_OBJECT* object, int32_t event)
{
    if (!object || !objectsOnHostPath())
        return true;
    if (event == kEventEntered) {
        do_timer_start(object, kRegrowMs, true, 0, false);
    } else if (event == kEventTimer0) {
        // The setting is a float cut to a whole number, so 0.7 becomes 0 and nothing regrows,
        // while 2.9 adds 2 per second.
        const auto grow = int32_t(settingsFloat(kColRegrowth, 0));
        if (grow != 0)
            do_obj_addEnergy(object, grow);
    }
    return true;
}

// ---- snare ----

// Whether a cell of the building's footprint (at most 8 x 8 cells around its position) lies within
// the radius of the snare, the y difference counted twice.
bool footprintWithin(const _OBJECT& snare, const _OBJECT& building, int32_t radius)
{
    // A type with 0 in the footprint column still counts as one cell, and larger values stop at 8,
    // which bounds the loops below to 64 tests.
    const int32_t cells = std::clamp<int32_t>(typeLong(building.sGroup, kColNarrowFootprint, 0), 1, kFootprintCells);
    const float left = building.fSubX - float(cells * kCellSize) / 2.0f;
    const float top = building.fSubY - float(cells * kCellSize) / 2.0f;
    const double r2 = double(radius) * double(radius);
    for (int32_t cy = 0; cy < cells; ++cy)
        for (int32_t cx = 0; cx < cells; ++cx) {
            // The distance is taken to the centre of the cell. With 3 cells the left edge is x -
            // 24, so the centres lie at x - 16, x and x + 16.
            const double dx = double(left + float(cx * kCellSize + kCellSize / 2) - snare.fSubX);
            const double dy = 2.0 * double(top + float(cy * kCellSize + kCellSize / 2) - snare.fSubY);
            if (dx * dx + dy * dy <= r2)
                return true;
        }
    return false;
}

// Classes 4 and 5 qualify once the unbuilt bit is gone, apart from the two spared types. The
// footprint loop stands last so that it runs only for objects that pass the cheaper tests.
bool isPrey(const _OBJECT& snare, const _OBJECT& other, int32_t radius)
{
    if (&other == &snare || other.bDeleted)
        return false;
    const int32_t cls = typeLong(other.sGroup, kColClass, 0);
    return (cls == 4 || cls == 5) && !(other.lObjAttribs3 & kAttr3Unbuilt) && other.sGroup != kSnareSpared1 &&
           other.sGroup != kSnareSpared2 && footprintWithin(snare, other, radius);
}

// Runs once per cycle. Counter 1 remembers whether the last cycle caught something, so the snare's
// own events fire only when that changes, while the buildings in reach are treated anew in each
// cycle.
void snareCatch(_OBJECT* snare)
{
    const int32_t radius = typeLong(snare->sGroup, kColHandlerParams, 0);
    std::vector<_OBJECT*> caught;
    {
        CHandlerSearch search;
        // The search reaches 512 further than the radius because a building's position may lie
        // outside while one of its cells lies inside; footprintWithin then makes the exact test.
        search.collectAround(*snare, radius + kSnareReachExtra);
        forEachObjectPtr(search.list(), [&](_OBJECT* other) {
            if (isPrey(*snare, *other, radius))
                caught.push_back(other);
            return 0;
        });
    }
    // Nothing in reach: the active state is ended once, and later empty cycles find counter 1 at 0
    // and do nothing.
    if (caught.empty()) {
        if (cnt(*snare, 1) == 1) {
            do_event_fire(snare, kEventInactivePart, false);
            do_obj_setScnt(snare, 1, 0);
        }
        return;
    }
    if (cnt(*snare, 1) == 0) {
        do_event_fire(snare, kEventSnareActive, false);
        do_obj_setScnt(snare, 1, 1);
    }
    for (_OBJECT* building : caught) {
        do_event_fire(building, kEventCaught, false);
        // Cut off: bit 29 with its event, the peers told, out of and back into its network.
        do_obj_setFlag92Bit29(building, true);
        // The entry is given 6000 ms while the cycle takes 5000 ms, so a building still in reach
        // is treated again before its time is up.
        gpeAdd(building, kSnareGpeKey, kSnareGpeMs, 0, 0);
    }
}

bool snareEvent(_OBJECT* object, int32_t event)
{
    if (!object || !objectsOnHostPath())
        return true;
    switch (event) {
    case kEventEntered:
        // A phase of 0 starts at the next step.
        do_timer_start(object, std::max(g_snarePhase, 1), false, 1, false);
        // Each snare hands the next one an offset 250 ms later, which spreads the searches over
        // the cycle. After 4750 the sum is 5000 and wraps to 0, so the 21st snare shares the
        // offset of the first.
        g_snarePhase = (g_snarePhase + kSnareStep) % kSnareCycle;
        break;
    // The one-shot timer 1 only provides the offset; its event starts the repeating timer 0 that
    // does the catching.
    case kEventTimer1: do_timer_start(object, kSnareCycle, true, 0, false); break;
    case kEventStopped: do_timer_stop(object, 1, false); break;
    case kEventTimer0:
        if (!object->bDeleted)
            snareCatch(object);
        break;
    default: break;
    }
    return true;
}

}  // namespace

// Without this call at the level start, the offsets of a new level would depend on how many snares
// had entered before it.
void resetSnarePhase()
{
    g_snarePhase = 0;
}

int32_t snarePhase()
{
    return g_snarePhase;
}

// Whole-number division: a strength of 100 gives 125 ms, 50 gives 250 ms and 30 gives 416 ms.
// Raising the divisor to at least 1 prevents a division by zero.
int32_t toxicAreaPeriod(int16_t strength)
{
    return kToxicPeriodBase / std::max<int32_t>(strength, 1);
}

bool evtEBResource(_OBJECT* object, int32_t event)
{
    return resourceEvent(object, event);
}

bool evtYBResource(_OBJECT* object, int32_t event)
{
    return resourceEvent(object, event);
}

bool evtCBResource(_OBJECT* object, int32_t event)
{
    return resourceEvent(object, event);
}

RequestAnswer reqEBResource(_OBJECT* object, _OBJECT* asker, int32_t request, int32_t)
{
    return resourceRequest(object, asker, request);
}

RequestAnswer reqYBResource(_OBJECT* object, _OBJECT* asker, int32_t request, int32_t)
{
    return resourceRequest(object, asker, request);
}

RequestAnswer reqCBResource(_OBJECT* object, _OBJECT* asker, int32_t request, int32_t)
{
    return resourceRequest(object, asker, request);
}

// Timer 2 delays the single hit on the parent, and its event starts timer 0, which removes the
// effect five seconds later. The damage is taken from counter 9, which has to be filled before
// timer 2 runs out.
bool evtPlasmaEffect(_OBJECT* object, int32_t event)
{
    if (!object || !objectsOnHostPath())
        return true;
    switch (event) {
    case kEventEntered: {
        do_obj_setSelectable(object, 0);
        // The random part keeps effects created together from striking together. With a table
        // delay of 1000 and a draw of 100, the delay is 1000 + 100 - 250 = 850 ms.
        const int32_t delay = typeLong(object->sGroup, kColHandlerParams, 0) + zq::rand() % 500 - 250;
        do_timer_start(object, delay, false, 2, false);
        break;
    }
    case kEventTimer2:
        // Started before the parent is looked up, so the effect is removed in time even when the
        // parent no longer exists.
        do_timer_start(object, kBurnAfterMs, false, 0, false);
        if (_OBJECT* parent = getRefObject(object->parentRef))
            do_obj_hit(parent, nullptr, 3, cnt(*object, 9), 1.0f, 0);
        break;
    case kEventTimer0: object->bDeleted = 1; break;
    default: break;
    }
    return true;
}

// On entering, the area copies its values into counters: 2 is the radius, 3 the damage per tick
// and 4 the strength in percent. Timer 0 then applies the damage once a second and timer 1 ends
// the area's life.
bool evtToxicArea(_OBJECT* object, int32_t event)
{
    if (!object || !objectsOnHostPath())
        return true;
    switch (event) {
    case kEventEntered: {
        object->lObjAttribs3 |= kAttr3Harmful;
        do_obj_setSelectable(object, 0);
        // A non-zero counter 1 is the number of another type, whose column 478 supplies the
        // values; it must therefore be set before the area enters.
        const int16_t source = cnt(*object, 1);
        if (source != 0) {
            do_obj_setScnt(object, 2, clampWord(typeLong(source, kColArea, 0)));
            do_obj_setScnt(object, 3, clampWord(typeLong(source, kColArea, 1)));
            // The table holds a factor and the counter a percentage: 1.5 is stored as 150.
            do_obj_setScnt(object, 4, clampWord(int64_t(typeFloat(source, kColArea, 3) * 100.0f)));
            do_timer_start(object, typeLong(source, kColArea, 2), false, 1, false);
        } else {
            // The order of the parameters differs from column 478: here the life comes second and
            // the damage third.
            const int16_t type = object->sGroup;
            do_obj_setScnt(object, 2, clampWord(typeLong(type, kColHandlerParams, 0)));
            do_obj_setScnt(object, 3, clampWord(typeLong(type, kColHandlerParams, 2)));
            do_obj_setScnt(object, 4, 100);
            const int32_t life = typeLong(type, kColHandlerParams, 1);
            // A life of -1 starts no timer 1, so such an area does not end by age.
            if (life != -1)
                do_timer_start(object, life, false, 1, false);
        }
        do_timer_start(object, kToxicTickMs, true, 0, false);
        break;
    }
    case kEventTimer0: {
        // Every object of a harmed kind takes the area's damage, its maker's included.
        std::vector<_OBJECT*> harmed;
        {
            CHandlerSearch search;
            search.collectAround(*object, cnt(*object, 2));
            forEachObjectPtr(search.list(), [&](_OBJECT* other) {
                const int32_t kind = typeLong(other->sGroup, kColHarmedKind, 0);
                if (other != object && (kind == 0 || kind == 2))
                    harmed.push_back(other);
                return 0;
            });
        }
        // The hits come after the search has gone out of scope, so whatever a hit does to an
        // object cannot disturb the search list.
        for (_OBJECT* other : harmed)
            do_obj_hit(other, nullptr, 0, cnt(*object, 3), 1.0f, 0);
        break;
    }
    case kEventTimer1: do_obj_kill(object, 0); break;
    default: break;
    }
    return true;
}

// Parameter 0 asks for the area's colour scaled by its strength, where 50 percent gives a factor
// of 0.5. Parameter 1 asks for the effect period.
RequestAnswer reqToxicArea(_OBJECT* object, _OBJECT*, int32_t request, int32_t param)
{
    if (!object || request != kRequestValue)
        return RequestAnswer::none();
    const int16_t strength = cnt(*object, 4);
    if (param == 0)
        return RequestAnswer::colour(colorScaleRGB(kToxicColour, float(strength) / 100.0f));
    if (param == 1)
        return RequestAnswer::integer(toxicAreaPeriod(strength));
    return RequestAnswer::none();
}

bool evtShotblocker(_OBJECT* object, int32_t event)
{
    if (!object || event != kEventEntered || !objectsOnHostPath())
        return true;
    object->lObjAttribs3 |= kAttr3InFurtherGrid;
    // An inactive object gets the flag but is not entered into the sectors here.
    if (!(object->lObjAttribs3 & kAttr3Inactive))
        sectorsUpdateObject(object, objectWorld().ssectors);
    return true;
}

RequestAnswer reqShotblocker(_OBJECT* object, _OBJECT* shot, int32_t request, int32_t)
{
    if (!object || request != kRequestShotTest)
        return RequestAnswer::none();
    // Adding 24 of 32 directions equals turning back by a quarter, so the blocking line stands
    // across the drive direction: 0 becomes 24 and 10 becomes 2.
    const int32_t direction = (object->sDriveDirection + 24) % 32;
    return RequestAnswer::integer(shieldLineStopsShot(object, shot, direction, kShotBlockerHalfLength) ? 1 : 0);
}

// Counter 9 holds the type of the building to be placed. Four times a second the ghost tests
// whether that type still fits at its position and is marked deleted as soon as it does not.
bool evtGhostBuilding(_OBJECT* object, int32_t event)
{
    if (!object || !objectsOnHostPath())
        return true;
    if (event == kEventEntered) {
        do_timer_start(object, kGhostCheckMs, true, 0, false);
    } else if (event == kEventTimer0) {
        const int16_t type = cnt(*object, 9);
        int32_t sx = 0, sy = 0;
        // The snap offset is taken off the ghost's position because the placement test is asked
        // for the unsnapped point.
        complexGetSnapOffset(type, sx, sy);
        if (!complexCanPlace(type, int32_t(object->fSubX) - sx, int32_t(object->fSubY) - sy))
            object->bDeleted = 1;
    }
    return true;
}

// A pod is unharmed while its energy stays above the threshold. At or below it, the 200 ms timer
// damages the pod again and again until it is destroyed.
bool evtPropPod(_OBJECT* object, int32_t event)
{
    if (!object || !objectsOnHostPath())
        return true;
    const int16_t type = object->sGroup;
    const int32_t threshold = typeLong(type, kColHandlerParams2, 0);
    const int32_t rate = typeLong(type, kColHandlerParams2, 1);
    switch (event) {
    case kEventEntered: do_timer_start(object, kPodCheckMs, true, 0, false); break;
    case kEventTimer0:
        if (object->sEnergy > threshold)
            break;
        // A tenth of the rate is used per step, as a whole number: a rate of 50 gives 5 every 200
        // ms, while a rate below 10 gives 0.
        do_obj_applyDamage(clampWord(rate / 10), nullptr, object, float(rate));
        do_obj_checkDestroyed(object);
        break;
    case kEventKilled: {
        explodeOnDeath(object);
        // Neighbouring pods of the party start burning: a chain.
        std::vector<_OBJECT*> pods;
        {
            CHandlerSearch search;
            search.collectAround(*object, typeLong(type, kColHandlerParams, 0));
            forEachObjectPtr(search.list(), [&](_OBJECT* other) {
                // Pods at or below the threshold are left out because their own timers are already
                // burning them.
                if (other != object && other->sGroup == type && other->sParty == object->sParty &&
                    other->sEnergy > threshold)
                    pods.push_back(other);
                return 0;
            });
        }
        // The damage is exactly the energy above the threshold: 300 against 100 asks for 200,
        // which brings the pod to the level where its next timer event starts the burning.
        for (_OBJECT* pod : pods)
            do_obj_applyDamage(clampWord(int64_t(pod->sEnergy) - threshold), nullptr, pod, 1.0f);
        break;
    }
    default: break;
    }
    return true;
}

bool evtPropSnare(_OBJECT* object, int32_t event)
{
    return snareEvent(object, event);
}

bool evtPropSnareDestructible(_OBJECT* object, int32_t event)
{
    return snareEvent(object, event);
}

// Gives the element a life of 20 seconds, counted by timer 5.
bool evtInterfaceElement(_OBJECT* object, int32_t event)
{
    if (!object || !objectsOnHostPath())
        return true;
    if (event == kEventEntered)
        do_timer_start(object, kInterfaceLifeMs, false, 5, false);
    else if (event == kEventTimer5)
        do_obj_kill(object, 0);
    return true;
}

RequestAnswer reqInterfaceElement(_OBJECT* object, _OBJECT*, int32_t request, int32_t)
{
    if (!object || request != kRequestValue)
        return RequestAnswer::none();
    return RequestAnswer::colour(partyColorScaledC(getLocalParty()));
}

RequestAnswer reqGeneralBuilding(_OBJECT* object, _OBJECT*, int32_t request, int32_t param)
{
    if (!object || request != kRequestValue || param != 9)
        return RequestAnswer::none();
    return RequestAnswer::integer((object->lObjAttribs4 & kAttr4Researching) ? 1 : 0);
}

RequestAnswer reqEmpWeapon(_OBJECT* object, _OBJECT*, int32_t request, int32_t param)
{
    if (!object || request != kRequestValue || param != 1)
        return RequestAnswer::none();
    return RequestAnswer::integer(cnt(*object, 9));
}

}  // namespace zq
