// Extractor automation: the idle step, the network test, stepping aside and releasing the links,
// and the extractor type's event handler that runs them.
#include "behaviour/economy/extractor.h"

#include "behaviour/economy/price.h"
#include "behaviour/economy/resnetworks.h"
#include "behaviour/events/eventlistactive.h"
#include "behaviour/events/events.h"
#include "behaviour/state/mirroredsetters.h"
#include "behaviour/state/referencevectors.h"
#include "commands/replication/networkupdate.h"
#include "objects/records/gpetable.h"
#include "zqgen_lib/geometry/direction32.h"
#include "behaviour/handlers/handlers.h"
#include "behaviour/party/party.h"
#include "behaviour/state/objectpredicates.h"
#include "behaviour/state/objecttimers.h"
#include "commands/orders/groupcmdutils.h"
#include "map/level/currentlevel.h"
#include "map/level/leveldata.h"
#include "objects/messages/groupmessages.h"
#include "objects/messages/objectmessages.h"
#include "objects/orders/commandlists.h"
#include "objects/orders/targetlinks.h"
#include "objects/queries/objectptrcallbacks.h"
#include "objects/records/objext.h"
#include "objects/records/typeprops.h"
#include "objects/world/objectptrs.h"
#include "objects/world/objectvector.h"
#include "objects/world/objectworld.h"
#include "zqgen_lib/geometry/saturate.h"

#include <algorithm>
#include <cmath>

namespace zq {

namespace {

// Runs an extractor's work as a cycle driven by timers and events, all entering through
// evtHuExtractor. The tick starts the step clock once the extractor has a target and is extracting
// or unloading; each step then moves one portion from the resource's energy into the load
// counters, or from those into the station's network. The work timer lets an idle extractor choose
// its next order, and the step-aside timer brings it back after it made room. The extractorRefs
// carry the links between these stages: the last ones must be copied to the remembered ones before
// they are cleared.
constexpr int32_t kColLoadCapacity = 346;
constexpr int32_t kColStationType = 390;
constexpr int32_t kColResourceKind = 399;
constexpr int16_t kTypeExtractorStation = 19;
constexpr int16_t kTypeAiStation = 334;
// hRefSets[4]: reference vector 2, where the linked extractors of a station or resource stand.
constexpr int32_t kVector2Handle = 4;
constexpr int32_t kEventWork = 330;       // timer 1
constexpr int32_t kEventStepAside = 535;  // timer 6
constexpr int32_t kEventEntered = 299;
constexpr int32_t kEventRelease = 577;
constexpr int32_t kEventReleaseSquad = 578;
constexpr int32_t kEventStep = 328;  // timer 0
constexpr int32_t kEventTick = 350;
constexpr int32_t kEventUnloadPart = 310;
constexpr int32_t kEventExtractionEnds = 311;
constexpr int32_t kEventExtractPart = 312;
constexpr int32_t kEventUnloadEnds = 314;
constexpr int32_t kStepTimer = 0;
constexpr int32_t kStepMs = 1000;
constexpr int16_t kActivityIdle = 1;
constexpr int16_t kActivityExtract = 10;
constexpr int16_t kActivityUnload = 11;
constexpr int32_t kResourceUsers = 2;
constexpr int16_t kColServingUsers = 534;
constexpr int16_t kColExhaustedFactor = 376;
constexpr uint8_t kGpeLoaded = 2;
constexpr int32_t kUnloadWaitDirection = 28;

_OBJECT* ref(const _OBJECT& extractor, int32_t slot)
{
    return getRefObjectLive(extractor.extractorRefs[slot]);
}

bool carriesAnything(const _OBJECT& extractor)
{
    for (int32_t kind = 0; kind < kExtractorLoadKinds; ++kind)
        if (extractorLoad(extractor, kind) != 0)
            return true;
    return false;
}

bool inSquadOfSeveral(const _OBJECT& extractor)
{
    const _OBJECTPTRS* squad = squadListOf(&extractor);
    return squad && squad->lObjectCnt > 1;
}

// Idle: not moving, and no command but a last GROUPCMD_NOP.
bool standsIdle(_OBJECT& extractor)
{
    if (!do_obj_isIdle(&extractor))
        return false;
    const _GROUPCMD* cmd = currentCmdOf(&extractor);
    return !cmd || (cmd->sCode == GROUPCMD_NOP && cmd->hNext == 0);
}

// The nearest selectable station of the extractor's party (column 390), the first in the sort's
// order among equals; null without one.
_OBJECT* nearestStation(_OBJECT& extractor)
{
    const int32_t type = typeLong(extractor.sGroup, kColStationType);
    // The list is borrowed: it is locked and cleared before use, then cleared and released once
    // the first entry is taken. The result points to the object, not into the list, so it outlives
    // the release. No free list gives null, the same as no station.
    _OBJECTPTRS* list = GetNextFreeObjectPtrs();
    if (!list)
        return nullptr;
    LockAndClearObjectPtrs(list);
    const int16_t party = extractor.sParty;
    forEachObjectPtr(&objectWorld().partyList,
                     [list, type, party](_OBJECT* o) { return addIfTypeMatches(o, list, type, party); });
    const int32_t x = truncateToLong(double(objectMapX(extractor)));
    const int32_t y = truncateToLong(double(objectMapY(extractor)));
    sortObjectPtrs(list, [x, y](const _OBJECT* o) { return distanceSqToPoint(o, x, y); });
    _OBJECT* first = getFirstObjectPtr(list);
    clearObjectPtrs(list);
    releaseObjectPtrs(list);
    return first;
}

// Leaves the other object's reference vector 2 without a message.
void leaveVector2(_OBJECT* other, const _OBJECT& extractor)
{
    if (!other)
        return;
    // Membership is tested first because the extractor may hold a link without standing in the
    // other's vector.
    CObjectVector* vector = objectWorld().refSets.peek(other->hRefSets[kVector2Handle]);
    if (vector && vector->contains(&extractor))
        vector->remove(&extractor);
}

void mapCentre(float& x, float& y)
{
    int32_t width = 0;
    int32_t height = 0;
    if (const CLevelData* level = currentLevelData()) {
        width = level->width();
        height = level->height();
    }
    // Whole-number halves: a width of 101 gives 50. Without a level the centre is (0, 0).
    x = float(width / 2);
    y = float(height / 2);
}

// After stepping aside: back to the remembered resource and station; the work goes on when the
// network can take the load.
void onStepAsideTimer(_OBJECT& extractor)
{
    // A loaded extractor without room returns here with the repeating timer still running, so the
    // test comes again at its next event. An empty one passes, as networkCanTake is false without
    // a load: its links come back and this timer stops, but the work timer is not started here.
    const bool canTake = do_extractor_networkCanTake(&extractor);
    if (!canTake && carriesAnything(extractor))
        return;
    extractor.extractorRefs[kExtractorLastResource] = extractor.extractorRefs[kExtractorRememberedResource];
    extractor.extractorRefs[kExtractorLastStation] = extractor.extractorRefs[kExtractorRememberedStation];
    do_timer_stop(&extractor, kExtractorStepAsideTimer, false);
    if (canTake)
        do_timer_start(&extractor, kExtractorWorkMs, true, kExtractorWorkTimer, false);
}

int16_t toWord(int32_t v)
{
    // Clamping before the narrowing keeps a large load large: 40000 becomes 32767 instead of
    // turning negative.
    return int16_t(std::clamp<int32_t>(v, INT16_MIN, INT16_MAX));
}

// Resource kind 0..3 of column 399, the load word it fills (yellow, blue, red, green); -1 outside.
int32_t resourceKind(const _OBJECT& resource)
{
    // The -1 lets extractStep give up before the kind is used to pick a load counter.
    const int32_t kind = typeLong(resource.sGroup, kColResourceKind);
    return kind >= 0 && kind < kExtractorLoadKinds ? kind : -1;
}

float& priceOfKind(_PRICE& price, int32_t kind)
{
    switch (kind) {
    case 0:
        return price.fYellow;
    case 1:
        return price.fBlue;
    case 2:
        return price.fRed;
    default:
        return price.fGreen;
    }
}

// Ends the current step work and goes idle. The event is fired last, when the activity word is
// already idle and timer 0 has been stopped.
void stopStep(_OBJECT& extractor, int32_t event)
{
    markCmdListChanged(&extractor);
    extractor.sActivity = kActivityIdle;
    do_timer_stop(&extractor, kStepTimer, false);
    do_event_fire(&extractor, event, false);
}

// Joins the resource's users (dead entries dropped first); whether it is among the first N that
// extract (column 534 of the settings row).
bool joinUsers(_OBJECT& resource, _OBJECT& extractor)
{
    // Dead entries must go before the count, or they would take up serving places. With 2 serving
    // places and 3 live users, the third gets false but stays in the vector, and moves up when one
    // ahead of it leaves.
    do_col_collapse(&resource, kResourceUsers, false);
    do_col_add(&resource, kResourceUsers, &extractor, false);
    const int32_t serving = settingsLong(kColServingUsers);
    const int32_t n = std::min(do_obj_getColCount(&resource, kResourceUsers), serving);
    for (int32_t i = 0; i < n; ++i) {
        if (getRefObjectLive(do_col_get(&resource, kResourceUsers, i)) == &extractor)
            return true;
    }
    return false;
}

void extractStep(_OBJECT& extractor)
{
    _OBJECT* resource = getTargetObject(&extractor);
    if (!resource) {
        stopStep(extractor, kEventExtractionEnds);
        return;
    }
    // Stored before the queue test, so an extractor that is still waiting its turn already knows
    // its resource.
    setRefFromObject(extractor.extractorRefs[kExtractorLastResource], resource);
    if (!joinUsers(*resource, extractor))
        return;
    // The test keeps event 312 from being fired again on every step while its list is still
    // running.
    if (!do_event_isListActive(&extractor, kEventExtractPart))
        do_event_fire(&extractor, kEventExtractPart, false);
    const int32_t kind = resourceKind(*resource);
    if (kind < 0)
        return;
    const float dx = objectMapX(*resource) - objectMapX(extractor);
    const float dy = objectMapY(*resource) - objectMapY(extractor);
    do_obj_setDriveDirectionWanted(&extractor, CDirection32::vectorToDir32(dx, dy), true);
    // Value 1 of the column is the portion per step. An exhausted resource still yields a part of
    // it: 50 with a factor of 0.2 gives 10.
    int32_t amount = typeLong(extractor.sGroup, kColLoadCapacity, 1);
    if (resource->sEnergy == 0)
        amount = int32_t(float(amount) * settingsFloat(kColExhaustedFactor, 1));
    const int32_t capacity = typeLong(extractor.sGroup, kColLoadCapacity, 0);
    // The last portion is cut so that the resource loses only what fits. With capacity 1000, 980
    // carried and a portion of 50, the sum is 1030, so the amount drops to 20 and the load ends at
    // 1000.
    int32_t carried = extractorLoad(extractor, kind) + amount;
    if (carried >= capacity) {
        amount -= carried - capacity;
        carried = capacity;
        stopStep(extractor, kEventExtractionEnds);
        // Leaving the users frees a serving place for the next extractor in the vector.
        do_col_remove(resource, kResourceUsers, &extractor, false);
    }
    do_obj_setScnt(&extractor, kExtractorFirstLoadCounter + kind, toWord(carried));
    do_resource_take(*resource, amount);
    // From a third of the capacity on (333 of 1000, in whole numbers) the entry with key 2 is
    // added; unloadStep takes it away once the load is gone.
    if (carried >= capacity / 3)
        gpeAdd(&extractor, kGpeLoaded, -1, typeLong(extractor.sGroup, kColLoadCapacity, 3), 0);
}

void unloadStep(_OBJECT& extractor)
{
    if (!do_event_isListActive(&extractor, kEventUnloadPart))
        do_event_fire(&extractor, kEventUnloadPart, false);
    _OBJECT* station = getTargetObject(&extractor);
    if (!station) {
        stopStep(extractor, kEventUnloadEnds);
        return;
    }
    setRefFromObject(extractor.extractorRefs[kExtractorLastStation], station);
    const int32_t rate = typeLong(extractor.sGroup, kColLoadCapacity, 2);
    // The loads are noted before anything moves, because the new counters are worked out from them
    // further down.
    std::array<int32_t, kExtractorLoadKinds> before{};
    _PRICE unloaded;
    for (int32_t kind = 0; kind < kExtractorLoadKinds; ++kind) {
        before[size_t(kind)] = extractorLoad(extractor, kind);
        // The rate applies to each kind by itself, so four carried kinds can leave in one step. A
        // negative load counts as 0.
        priceOfKind(unloaded, kind) = float(std::clamp(std::min(before[size_t(kind)], rate), 0, INT16_MAX));
    }
    // The network works on this copy, which then holds what it could not accept. Without a network
    // the copy stays equal to the portion, so the load does not change.
    _PRICE rest = unloaded;
    CResNetwork* network = resNetworks().network(station->sResNetIndex);
    if (network)
        network->addWithOverflow(rest);
    for (int32_t kind = 0; kind < kExtractorLoadKinds; ++kind) {
        // With 300 carried, a portion of 100 and 40 refused, 240 stay on board.
        const auto left = int32_t(before[size_t(kind)] - priceOfKind(unloaded, kind) + priceOfKind(rest, kind));
        if (before[size_t(kind)] != 0)
            do_obj_setScnt(&extractor, kExtractorFirstLoadCounter + kind, toWord(left));
    }
    // Sent after the addition, so that the update follows the change in the network's contents.
    if (network)
        netmsgNwUpdate(station->sResNetIndex);
    // Something is left, so the activity stays as it is and the next event of timer 0 unloads
    // another portion.
    if (carriesAnything(extractor)) {
        do_obj_setDriveDirectionWanted(&extractor, kUnloadWaitDirection, true);
        return;
    }
    // Timer 0 is not stopped here; its events do nothing while the activity is idle, as the
    // handler looks at the activity word first.
    markCmdListChanged(&extractor);
    extractor.sActivity = kActivityIdle;
    do_event_fire(&extractor, kEventUnloadEnds, false);
    do_col_remove(station, kResourceUsers, &extractor, false);
    if (gpeHasKey(&extractor, kGpeLoaded)) {
        gpeOnRemove(&extractor, kGpeLoaded);
        gpeRemove(&extractor, kGpeLoaded);
    }
}

// Each tick: a target with extracting or unloading starts the step clock and the automatic
// continuation.
void tickStep(_OBJECT& extractor)
{
    _OBJECT* target = getTargetObject(&extractor);
    if (!target || (extractor.sActivity != kActivityExtract && extractor.sActivity != kActivityUnload))
        return;
    // Started only when not running, since the tick comes again during the work and must not begin
    // the interval anew.
    if (!do_timer_isRunning(&extractor, kStepTimer)) {
        do_timer_start(&extractor, kStepMs, true, kStepTimer, false);
        const int32_t slot = extractor.sActivity == kActivityExtract ? kExtractorLastResource : kExtractorLastStation;
        setRefFromObject(extractor.extractorRefs[slot], target);
    }
    if (!do_timer_isRunning(&extractor, kExtractorWorkTimer))
        do_timer_start(&extractor, kExtractorWorkMs, true, kExtractorWorkTimer, false);
}

}  // namespace

void do_resource_take(_OBJECT& resource, int32_t amount)
{
    // The sum is done in 64 bits, so that a negative amount can raise the energy without overflow:
    // 65530 less -10 is held at 65535.
    const auto energy = uint16_t(std::clamp<int64_t>(int64_t(resource.sEnergy) - amount, 0, UINT16_MAX));
    // No change, no message: taking from a resource already at 0 sends nothing.
    if (energy == resource.sEnergy)
        return;
    resource.sEnergy = energy;
    // The message field is signed, so 40000 travels as -25536; converted back to uint16_t it is
    // 40000 again.
    writeHostObjectMessage(resource, NetMsg<NETMSG_SETENERGY>{int16_t(energy)});
}

int16_t extractorLoad(const _OBJECT& extractor, int32_t kind)
{
    if (kind < 0 || kind >= kExtractorLoadKinds)
        return 0;
    // Counters are numbered from 1 but stored from index 0: kind 0 is counter 3 and lies at index
    // 2.
    return extractor.sSpecialCounters[kExtractorFirstLoadCounter - 1 + kind];
}

void setExtractorLoad(_OBJECT& extractor, int32_t kind, int16_t amount)
{
    if (kind >= 0 && kind < kExtractorLoadKinds)
        extractor.sSpecialCounters[kExtractorFirstLoadCounter - 1 + kind] = amount;
}

bool do_extractor_networkCanTake(const _OBJECT* extractor)
{
    if (!extractor)
        return false;
    const _PARTY* party = partyRecord(extractor->sParty);
    // A main network of -1 means that the party has none.
    if (!party || party->sMainNetwork == -1)
        return false;
    const CResNetwork* network = resNetworks().network(party->sMainNetwork);
    if (!network)
        return false;
    const int32_t capacity = network->getCapacity();
    if (capacity <= 0)
        return false;  // no room for anything
    const _PRICE ratio = network->getFillRatio();
    const float ratios[kExtractorLoadKinds] = {ratio.fYellow, ratio.fBlue, ratio.fRed, ratio.fGreen};
    for (int32_t kind = 0; kind < kExtractorLoadKinds; ++kind) {
        // One carried kind with room is enough: with yellow full and blue at 0.9, only an
        // extractor carrying blue gets true. An empty extractor always gets false, so a true
        // result also means that there is something to deliver.
        if (extractorLoad(*extractor, kind) != 0 && 1.0f > ratios[kind])
            return true;
    }
    return false;
}

std::array<float, 4> do_extractor_getLoadRatios(const _OBJECT* extractor)
{
    std::array<float, 4> ratios{};
    if (!extractor)
        return ratios;
    const float capacity = typeFloat(extractor->sGroup, kColLoadCapacity);
    const bool noCapacity = capacity == 0.0f || !std::isfinite(capacity);
    for (int32_t kind = 0; kind < kExtractorLoadKinds; ++kind) {
        const int16_t load = extractorLoad(*extractor, kind);
        if (noCapacity)
            ratios[size_t(kind)] = load != 0 ? 1.0f : 0.0f;
        else
            ratios[size_t(kind)] = float(load) / capacity;
    }
    return ratios;
}

void do_extractor_goToPoint(_OBJECT* extractor, int32_t x, int32_t y)
{
    if (!extractor)
        return;
    // Only a link that still resolves replaces the remembered one, so a dead or cleared last link
    // does not wipe out the place to return to.
    if (ref(*extractor, kExtractorLastResource))
        extractor->extractorRefs[kExtractorRememberedResource] = extractor->extractorRefs[kExtractorLastResource];
    if (ref(*extractor, kExtractorLastStation))
        extractor->extractorRefs[kExtractorRememberedStation] = extractor->extractorRefs[kExtractorLastStation];
    CGroupCmdUtils::addNewDestination(extractor, 0, x, y, kDestJoinable, -1);
    do_timer_start(extractor, kExtractorStepAsideMs, true, kExtractorStepAsideTimer, false);
}

void do_extractor_stepAside(_OBJECT* extractor)
{
    if (!extractor)
        return;
    const float px = objectMapX(*extractor);
    const float py = objectMapY(*extractor);
    float mx = 0.0f;
    float my = 0.0f;
    mapCentre(mx, my);
    float dx = mx - px;
    float dy = my - py;
    // Dividing by the length makes the step 128 units long whatever the distance. From (500, 100)
    // with the centre at (500, 500) the direction is (0, 1) and the goal (500, 228).
    const float length = std::hypot(dx, dy);
    if (length > 0.0f && std::isfinite(length)) {
        dx /= length;
        dy /= length;
    } else {
        dx = 0.0f;  // at the centre itself: toward +y
        dy = 1.0f;
    }
    const int32_t x = truncateToLong(double(px + kExtractorStepAside * dx));
    const int32_t y = truncateToLong(double(py + kExtractorStepAside * dy));
    do_extractor_goToPoint(extractor, x, y);
}

void do_extractor_idleStep(_OBJECT* extractor)
{
    // The tests below run in a fixed order: wait at the station when the load finds no room,
    // deliver when it does, otherwise harvest, and last of all clear the station's place.
    if (!extractor || inSquadOfSeveral(*extractor) || !standsIdle(*extractor))
        return;
    _OBJECT* station = ref(*extractor, kExtractorLastStation);
    const bool canTake = do_extractor_networkCanTake(extractor);
    if (station && carriesAnything(*extractor) && !canTake) {
        do_extractor_goToPoint(extractor, truncateToLong(double(station->fSubX)),
                               truncateToLong(double(station->fSubY)));
        return;
    }
    // Reached with room for the load. An unknown station is only looked up and stored here; the
    // order to drive there comes with a later work event.
    if (canTake) {
        if (station) {
            CGroupCmdUtils::addExtractorToStation(extractor, station, 0);
            return;
        }
        setRefFromObject(extractor->extractorRefs[kExtractorLastStation], nearestStation(*extractor));
        return;
    }
    _OBJECT* resource = ref(*extractor, kExtractorLastResource);
    if (resource) {
        const int32_t kind = typeLong(resource->sGroup, kColResourceKind);
        const std::array<float, 4> ratios = do_extractor_getLoadRatios(extractor);
        // The kind is checked before it indexes the ratios. A ratio of 1 means full of this
        // resource's kind, say 1000 of 1000, so harvesting on would gain nothing.
        if (kind >= 0 && kind < kExtractorLoadKinds && ratios[size_t(kind)] >= 1.0f) {
            // Stepping aside comes first, because it copies the last resource to the remembered
            // one; clearing it earlier would lose the way back.
            do_extractor_stepAside(extractor);
            extractor->extractorRefs[kExtractorLastResource].sObjNr = -1;
            return;
        }
        CGroupCmdUtils::addHarvest(extractor, resource, 0);
        return;
    }
    // With neither room nor a resource, an extractor still aimed at a station of type 19 or 334
    // moves off.
    const _OBJECT* target = getTargetObject(extractor);
    if (target && (target->sGroup == kTypeExtractorStation || target->sGroup == kTypeAiStation)) {
        do_extractor_stepAside(extractor);
        extractor->extractorRefs[kExtractorLastResource].sObjNr = -1;
    }
}

void do_extractor_releaseLinks(_OBJECT* extractor)
{
    if (!extractor)
        return;
    // Both vectors are left before the references are cleared, since these are the only way used
    // here to find the station and the resource.
    leaveVector2(ref(*extractor, kExtractorLastStation), *extractor);
    leaveVector2(ref(*extractor, kExtractorLastResource), *extractor);
    extractor->orderTarget.sObjNr = -1;
    extractor->sActivity = 1;
    for (_REFOBJ& link : extractor->extractorRefs)
        link.sObjNr = -1;
    do_timer_stop(extractor, kExtractorWorkTimer, false);
    do_timer_stop(extractor, kExtractorStepAsideTimer, false);
}

bool do_extractor_isLinked(const _OBJECT* extractor)
{
    if (!extractor || inSquadOfSeveral(*extractor))
        return false;
    return ref(*extractor, kExtractorLastResource) || ref(*extractor, kExtractorLastStation);
}

bool evtHuExtractor(_OBJECT* object, int32_t event)
{
    // Off the host path the event changes nothing here, and the result is true all the same.
    if (!object || !objectsOnHostPath())
        return true;
    switch (event) {
    case kEventEntered:
        do_timer_start(object, kExtractorWorkMs, true, kExtractorWorkTimer, false);
        break;
    case kEventWork:
        do_extractor_idleStep(object);
        break;
    case kEventStep:
        // One timer serves both kinds of work; the activity word decides which step runs, and any
        // other value lets the event pass.
        if (object->sActivity == kActivityExtract)
            extractStep(*object);
        else if (object->sActivity == kActivityUnload)
            unloadStep(*object);
        break;
    case kEventTick:
        tickStep(*object);
        break;
    case kEventStepAside:
        onStepAsideTimer(*object);
        break;
    case kEventRelease:
    case kEventReleaseSquad:
        // Extraction under way gets its end event before the links go; without an active list for
        // event 312 there is nothing to end.
        if (do_event_isListActive(object, kEventExtractPart))
            do_event_fire(object, kEventExtractionEnds, false);
        do_extractor_releaseLinks(object);
        break;
    default:
        break;
    }
    return true;
}

}  // namespace zq
