// Regeneration, the state-41 step, the build and squad progress ratios, and the link lines.
#include "behaviour/combat/regeneration.h"

#include "behaviour/combat/energy.h"
#include "behaviour/drawing/screengeometry.h"
#include "behaviour/events/events.h"
#include "behaviour/party/party.h"
#include "behaviour/squads/squads.h"
#include "behaviour/state/objectflags.h"
#include "behaviour/state/objectpredicates.h"
#include "commands/gameshell.h"
#include "objects/drawing/linklines.h"
#include "objects/records/gpetable.h"
#include "objects/records/objext.h"
#include "objects/records/typeprops.h"
#include "objects/world/objectvector.h"
#include "objects/world/objectworld.h"
#include "zqgen_lib/random/random.h"
#include "zqgen_lib/time/gametime.h"
#include "zqgen_lib/time/perfcounter.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace zq {

namespace {

// Heals resting units, fires events around state 41, derives progress ratios and draws lines
// between linked objects. The healing and the state step keep their working values in the object's
// own record, read and written through record views, so they last from tick to tick. The line
// drawing builds on the rest: the state word shifts the line's ends, a progress ratio above 0
// makes the line flicker, and the nearest-member search picks which squad members carry it.
constexpr int16_t kStateBuilding = 41;
constexpr int32_t kRegenPeriod = 1000;
constexpr float kProgressScale = 10000.0f;
constexpr int32_t kConversionAmountMask = 0xFFFFFF;
constexpr float kOverflowCap = 2.0f;
constexpr int32_t kProductTypeCounter = 8;

void setState41Word(_OBJECT& object, int16_t word)
{
    writeRecordView<int16_t>(object, kState41WordAt, word);
}

// Types that show their links only while their special counter word 8 is set.
bool linksHidden(const _OBJECT& object)
{
    const int16_t type = object.sGroup;
    // Counter words are numbered from 1, so word 8 is at index 7.
    return (type == 20 || type == 332 || type == 685) && object.sSpecialCounters[kProductTypeCounter - 1] == 0;
}

// The set of objects the object is linked with in its resource network (its second reference set).
const CObjectVector* linkSetOf(const _OBJECT& object)
{
    return objectWorld().refSets.peek(object.hRefSets[1]);
}

float liftedMapY(const _OBJECT& object)
{
    // Height is converted to map units and taken off y, because a raised object appears further
    // up.
    return objectMapY(object) - object.fHeight / kHeightToScreen;
}

// The conversion ratio: the gathered amount over the squad's supply x 100 (unbounded).
float conversionRatio(const _OBJECT* object)
{
    // Only the low 24 bits hold the amount. Zero is answered before the supply is looked at, so a
    // squad with neither amount nor supply gives 0 and not the cap. An amount of 700 with supply 5
    // gives 700 / 500 = 1.4.
    const int32_t gathered = gpeGetValue(object, kGpeKeyConversion) & kConversionAmountMask;
    if (gathered == 0)
        return 0.0f;
    const int32_t supply = do_squad_getSupply(object);
    if (supply <= 0)
        return kOverflowCap;  // nothing to divide by: as full as it can be
    return float(gathered) / float(supply * 100);
}

// Both ends of one line in map units: the first belongs to the drawing object, the second to its
// neighbour.
struct LinkEnds {
    float x1, y1, x2, y2;
};

// The line from the object's link point to the other's, each end moved along the line by its
// object's state-41 word.
LinkEnds linkEnds(const _OBJECT& from, const _OBJECT& to)
{
    const auto pointOf = [](const _OBJECT& o, float& x, float& y) {
        // The position is cut to whole units before the type's offsets are added, so the line's
        // end does not move by fractions.
        x = float(int32_t(o.fSubX) + typeLong(o.sGroup, kColLinkPoint, 0) + getTypeCol9Value0(o.sGroup));
        y = float(int32_t(o.fSubY) + typeLong(o.sGroup, kColLinkPoint, 1) + getTypeCol9Value1(o.sGroup));
    };
    LinkEnds e{};
    pointOf(from, e.x1, e.y1);
    pointOf(to, e.x2, e.y2);
    const float dx = e.x2 - e.x1;
    // Map y counts double for the length and is halved again when the ends are shifted. Ends at
    // (0, 0) and (30, 20) give the vector (30, 40) and length 50, so a word of 1 moves the first
    // end to (0.6, 0.4) and the second to (29.4, 19.6).
    const float dy = (e.y2 - e.y1) * 2.0f;
    const float length = std::sqrt(dx * dx + dy * dy);
    // Coinciding points have no direction, and dividing by their length would spoil the
    // coordinates, so the ends stay unshifted.
    if (length <= 0.0f)
        return e;
    const float ux = dx / length;
    const float uy = dy / length;
    const auto fromOffset = float(do_obj_getState41Word(&from));
    const auto toOffset = float(do_obj_getState41Word(&to));
    e.x1 += ux * fromOffset;
    e.y1 += uy * fromOffset * 0.5f;
    e.x2 -= ux * toOffset;
    e.y2 -= uy * toOffset * 0.5f;
    return e;
}

bool meetsView(const LinkEnds& e)
{
    // Compares the line's bounding box with the view. A slanted line that only passes near a
    // corner may still be accepted, which costs no more than a needless draw.
    const GameView view = gameShell().view();
    return std::max(e.x1, e.x2) >= float(view.left) && std::min(e.x1, e.x2) <= float(view.left + view.width) &&
           std::max(e.y1, e.y2) >= float(view.top) && std::min(e.y1, e.y2) <= float(view.top + view.height);
}

// Of two linked squads only the facing members draw the line.
bool isFacingPair(_OBJECT& object, _OBJECT& other)
{
    // An end that is not of type 1 has no squad mates competing for the line. Otherwise each end
    // must be the member of its own squad nearest to the opposite object.
    if (other.sGroup != 1)
        return true;
    if (object.sGroup == 1 && do_squad_nearestMember(&other, objectMapX(object), objectMapY(object)) != &other)
        return false;
    return do_squad_nearestMember(&object, objectMapX(other), objectMapY(other)) == &object;
}

}  // namespace

int32_t do_obj_getRegenAccumulator(const _OBJECT* object)
{
    return object ? readRecordView<int32_t>(*object, kRegenAccumulatorAt) : 0;
}

int16_t do_obj_getState41Word(const _OBJECT* object)
{
    return object ? readRecordView<int16_t>(*object, kState41WordAt) : int16_t(0);
}

void do_obj_regenerate(_OBJECT* object)
{
    if (!object || object->sEnergy == object->sMaxEnergy)
        return;
    if (!do_obj_isIdle(object) || do_obj_isUnderAttack(object) || do_obj_isFighting(object) ||
        !do_type_isCol468In02(object))
        return;
    // The returns above leave the accumulator alone, so time gathered before an interruption still
    // counts afterwards. With 700 ms stored, a 400 ms tick gives one step and keeps 100; a tick
    // that brings the sum to 2600 also gives one step and keeps 600.
    const int32_t rest = do_obj_getRegenAccumulator(object) + getGameTimeElapsed();
    if (rest < kRegenPeriod) {
        writeRecordView<int32_t>(*object, kRegenAccumulatorAt, rest);
        return;
    }
    // Whole seconds beyond the first of a long tick are not made up.
    writeRecordView<int32_t>(*object, kRegenAccumulatorAt, rest % kRegenPeriod);
    if (const int32_t step = typeLong(object->sGroup, kColRegeneration))
        do_obj_addEnergy(object, step);
}

void do_obj_stepState41(_OBJECT* object)
{
    if (!object)
        return;
    // The word remembers whether the previous tick saw state 41, and comparing it with the current
    // state finds the moment of entry or exit. It is set before the entry event and cleared after
    // the exit event, so handlers of both events start with it at 1.
    const int16_t word = do_obj_getState41Word(object);
    if (object->sState != kStateBuilding) {
        if (word == 1)
            do_event_fire(object, kEventLeftState41, false);
        setState41Word(*object, 0);
    } else if (word != 1) {
        setState41Word(*object, 1);
        do_event_fire(object, kEventEnteredState41, false);
    }
    if (do_obj_getState41Word(object) == 0)
        return;
    // This is a copy. It must be written back at the end, or the time advanced in this tick would
    // be lost.
    _ticker ticker = readRecordView<_ticker>(*object, kState41TickerAt);
    if (!ticker.isRunning())
        ticker.start(kState41Period, true);
    // Only whether the result is above 0 matters, so one tick makes at most two draws.
    if (ticker.advance(getGameTimeElapsed()) > 0) {
        // Two draws the game's sequence counts on; their values are not used.
        (void)rand();
        (void)rand();
    }
    writeRecordView<_ticker>(*object, kState41TickerAt, ticker);
}

float do_obj_getBuildRatio(const _OBJECT* object)
{
    if (!object || !(object->lObjAttribs3 & kAttr3Carried))
        return 1.0f;
    // The source's progress is passed on as it stands, without the cap applied to the build points
    // below.
    if (const _OBJECT* source = getRefObjectLive(object->guardRef))
        return source->fProgress;
    const int32_t buildTime = do_obj_getScaledDurationMs(object);
    if (buildTime <= 0)
        return 1.0f;
    // Dividing as double keeps large integers exact where float would round them: 3000 points of
    // 12000 ms give 0.25.
    return std::min(1.0f, float(double(object->lBuildPointsReceived) / double(buildTime)));
}

float do_obj_getExtRatioA(const _OBJECT* object)
{
    if (!object)
        return 0.0f;
    // Tested before the extension record, so the bit gives a full ratio even to an object without
    // one.
    if (object->lObjAttribs4 & kAttr4Bit28)
        return 1.0f;
    if (!objExtOf(object))
        return 0.0f;
    const int32_t progress = gpeGetValue(object, kGpeKeyProgress);
    return progress == 0 ? 0.0f : std::min(1.0f, float(progress) / kProgressScale);
}

float do_obj_getExtRatioB(const _OBJECT* object)
{
    return object ? std::min(1.0f, conversionRatio(object)) : 0.0f;
}

// Takes up where the capped ratio stops: at 1.4 that one reports 1 and this one 0.4, and from 2
// upwards this one stays at 1.
float do_obj_getExtOverflow(const _OBJECT* object)
{
    if (!object)
        return 0.0f;
    const float overflow = std::min(kOverflowCap, conversionRatio(object)) - 1.0f;
    return overflow > 0.0f ? overflow : 0.0f;
}

_OBJECT* do_squad_nearestMember(_OBJECT* object, float x, float y)
{
    _OBJECT* nearest = nullptr;
    float best = 0.0f;
    for (_OBJECT* member : squadMembersOrSelf(object)) {
        const float dx = objectMapX(*member) - x;
        const float dy = liftedMapY(*member) - y;
        // Squared distances order the members just as true ones would, so no root is taken.
        const float distance = dx * dx + dy * dy;
        if (!nearest || distance <= best) {
            nearest = member;
            best = distance;
        }
    }
    return nearest;
}

bool do_link_compare(const _OBJECT* a, const _OBJECT* b)
{
    if (a->sGroup == 1 && b->sGroup != 1)
        return true;
    // Objects on exactly the same map y fall back to their numbers, which gives a row of like
    // objects a fixed order.
    const float ay = objectMapY(*a);
    const float by = objectMapY(*b);
    if (ay != by)
        return ay < by;
    return a->sObjNr < b->sObjNr;
}

void do_obj_drawLinkLines(_OBJECT* object)
{
    if (!object)
        return;
    if (linksHidden(*object))
        return;
    const CObjectVector* links = linkSetOf(*object);
    if (!links || links->size() == 0)
        return;
    // Drawn once per call, only by objects with links: the other visuals keep their sequence.
    const float strength = float(visualRandom().next() % 50 + 75) / 100.0f;
    // Copied: drawing must not see the set change under it.
    const std::vector<_REFOBJ> entries = links->entries();
    for (const _REFOBJ& ref : entries) {
        _OBJECT* other = getRefObjectLive(ref);
        if (!other || linksHidden(*other))
            continue;
        // While either end shows progress, a random bit drops the line in some calls, which makes
        // it flicker. The bit is drawn only in that case, and before the view test, so the number
        // of draws does not depend on where the view is.
        if ((do_obj_getExtRatioA(object) > 0.0f || do_obj_getExtRatioA(other) > 0.0f) && (visualRandom().next() & 1))
            continue;
        const LinkEnds e = linkEnds(*object, *other);
        if (!meetsView(e) || !do_link_compare(other, object) || !do_obj_isPartyMatch(object) ||
            !do_obj_isPartyMatch(other) || object->sOpsId == other->sOpsId)
            continue;
        // Last of the tests because it walks the members of whole squads, which the cheaper ones
        // above often spare.
        if (!isFacingPair(*object, *other))
            continue;
        drawLinkLine(object->sParty, typeLong(object->sGroup, kColLinkStyle), int32_t(e.x1), int32_t(e.y1),
                     int32_t(e.x2), int32_t(e.y2), strength, GetTimeMs() != 0);
    }
}

}  // namespace zq
