// Extractor automation: the idle step, the network test, stepping aside and releasing the links,
// and the extractor type's event handler that runs them.
#include "behaviour/economy/extractor.h"

#include "behaviour/economy/resnetworks.h"
#include "behaviour/handlers/handlers.h"
#include "behaviour/party/party.h"
#include "behaviour/state/objectpredicates.h"
#include "behaviour/state/objecttimers.h"
#include "commands/orders/groupcmdutils.h"
#include "map/level/currentlevel.h"
#include "map/level/leveldata.h"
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

#include <cmath>

namespace zq {

namespace {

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
    releaseObjectPtrs(list);
    return first;
}

// Leaves the other object's reference vector 2 without a message.
void leaveVector2(_OBJECT* other, const _OBJECT& extractor)
{
    if (!other)
        return;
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
    x = float(width / 2);
    y = float(height / 2);
}

// After stepping aside: back to the remembered resource and station; the work goes on when the
// network can take the load.
void onStepAsideTimer(_OBJECT& extractor)
{
    const bool canTake = do_extractor_networkCanTake(&extractor);
    if (!canTake && carriesAnything(extractor))
        return;
    extractor.extractorRefs[kExtractorLastResource] = extractor.extractorRefs[kExtractorRememberedResource];
    extractor.extractorRefs[kExtractorLastStation] = extractor.extractorRefs[kExtractorRememberedStation];
    do_timer_stop(&extractor, kExtractorStepAsideTimer, false);
    if (canTake)
        do_timer_start(&extractor, kExtractorWorkMs, true, kExtractorWorkTimer, false);
}

}  // namespace

int16_t extractorLoad(const _OBJECT& extractor, int32_t kind)
{
    if (kind < 0 || kind >= kExtractorLoadKinds)
        return 0;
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
    if (!extractor || inSquadOfSeveral(*extractor) || !standsIdle(*extractor))
        return;
    _OBJECT* station = ref(*extractor, kExtractorLastStation);
    const bool canTake = do_extractor_networkCanTake(extractor);
    if (station && carriesAnything(*extractor) && !canTake) {
        do_extractor_goToPoint(extractor, truncateToLong(double(station->fSubX)),
                               truncateToLong(double(station->fSubY)));
        return;
    }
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
        if (kind >= 0 && kind < kExtractorLoadKinds && ratios[size_t(kind)] >= 1.0f) {
            do_extractor_stepAside(extractor);
            extractor->extractorRefs[kExtractorLastResource].sObjNr = -1;
            return;
        }
        CGroupCmdUtils::addHarvest(extractor, resource, 0);
        return;
    }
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
    if (!object || !objectsOnHostPath())
        return true;
    switch (event) {
    case kEventEntered:
        do_timer_start(object, kExtractorWorkMs, true, kExtractorWorkTimer, false);
        break;
    case kEventWork:
        do_extractor_idleStep(object);
        break;
    case kEventStepAside:
        onStepAsideTimer(*object);
        break;
    case kEventRelease:
    case kEventReleaseSquad:
        do_extractor_releaseLinks(object);
        break;
    default:
        break;
    }
    return true;
}

}  // namespace zq
