// Object paths in their stores, aiming along them, and the path and speed routines of units.
#include "objects/motion/pathfollowing.h"

#include "objects/motion/heldpath.h"

#include "behaviour/developer/devvariables.h"
#include "behaviour/effects/effectspawner.h"
#include "behaviour/events/events.h"
#include "behaviour/state/mirroredsetters.h"
#include "movement/movement.h"
#include "movement/routeserver.h"
#include "objects/messages/groupmessages.h"
#include "objects/records/objext.h"
#include "objects/world/objectworld.h"
#include "objects/world/sectors.h"
#include "objects/orders/targetlinks.h"
#include "objects/records/typemotion.h"
#include "objects/records/typeprops.h"
#include "zqgen_lib/geometry/direction32.h"
#include "zqgen_lib/time/gametime.h"
#include "zqgen_lib/geometry/geometry.h"
#include "zqgen_lib/itemdb/idbhelpers.h"
#include "zqgen_lib/geometry/saturate.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace zq {

namespace {

// Keeps unit paths in two slot stores and steers units along them. Points are stored backwards:
// index 0 is the destination, sPathIndex counts the points still to reach, and the unit aims at
// the one at sPathIndex - 1. Segment i holds the length between points i and i + 1 and the marks
// of point i. Host routines cut or extend a path and send the change, and the receiving routines
// redo it on a copy. While the simulation switch is on, these routines hold back messages, weapon
// release and corner marks.
bool g_simulation = false;

constexpr float kNoLimit = 10000.0f;
constexpr int16_t kColWeaponMode = 421;
constexpr int32_t kEventWeaponReleased = 382;
constexpr uint32_t kAttr2Decelerates = 1u << 22;
constexpr uint32_t kAttr3WeaponHold = 1u << 5;
constexpr uint32_t kAttr3WeaponReady = 1u << 16;
constexpr uint32_t kExtCutPending = 1u << 28;
constexpr uint32_t kExtCutDone = 1u << 30;
constexpr uint16_t kSegmentMarkCut = 4;
constexpr uint16_t kSegmentMarkDetour = 8;
constexpr float kScreenYFactor = 1.176f;
constexpr uint32_t kAttr2NoPathSpeedLimit = 1u << 24;
constexpr float kLookAhead = 512.0f;
constexpr uint16_t kSegmentTight = 1;
constexpr uint16_t kSegmentMedium = 2;

int32_t clampIndex(const _OBJECT& object)
{
    // Limits the index to the stored count, so that loops and copies based on it stay inside the
    // arrays even when the record's two numbers disagree.
    return std::clamp<int32_t>(object.sPathIndex, 0, std::max<int32_t>(object.sPathCount, 0));
}

std::unique_ptr<PathPointArray> newPoints(int32_t count)
{
    return std::make_unique<PathPointArray>(size_t(std::max(count, 0)));
}

std::unique_ptr<PathSegmentArray> newSegments(int32_t count)
{
    return std::make_unique<PathSegmentArray>(size_t(std::max(count, 0)));
}

void freeArrays(_OBJECT& object)
{
    // The count and index are left as they are; the caller must set them to match whatever
    // replaces the arrays.
    if (object.hPathPoints)
        pathPointStore().remove(object.hPathPoints);
    if (object.hPathLengths)
        pathSegmentStore().remove(object.hPathLengths);
    object.hPathPoints = 0;
    object.hPathLengths = 0;
}

float distance(const _vector2D& a, const _vector2D& b)
{
    return length2D(b.x - a.x, b.y - a.y);
}

// The distance between two points with their coordinates truncated to whole units.
float wholeUnitDistance(const _vector2D& a, const _vector2D& b)
{
    // Both ends are truncated before subtracting: from 0.9 to 10.1 counts as 10 units, not 9.2.
    return length2D(float(int32_t(b.x) - int32_t(a.x)), float(int32_t(b.y) - int32_t(a.y)));
}

_vector2D position(const _OBJECT& object)
{
    return {object.fSubX, object.fSubY};
}

void placeAt(_OBJECT& object, const _vector2D& p)
{
    object.fSubX = p.x;
    object.fSubY = p.y;
}

void setMovementVector(_OBJECT& object, float x, float y)
{
    writeRecordView<float>(object, kMovementVectorX, x);
    writeRecordView<float>(object, kMovementVectorY, y);
}

void setNextPoint(_OBJECT& object, const _vector2D& p)
{
    object.sMapPointX = int16_t(p.x);
    object.sMapPointY = int16_t(p.y);
}

// Drive direction changes of a prediction on a record copy are never sent.
void setWantedDriveDirection(_OBJECT& object, int32_t direction)
{
    if (movementSimulation())
        object.sDriveDirectionWanted = direction32(direction);
    else
        do_obj_setDriveDirectionWanted(&object, direction, true);
}

// A raise of the wanted speed from 0 releases a weapon held for the stop.
void releaseWeaponHold(_OBJECT& object)
{
    const int32_t mode = typeLong(object.sWeaponType, kColWeaponMode);
    if (mode != 1 && mode != 2)
        return;
    if (!(object.lObjAttribs3 & (kAttr3WeaponHold | kAttr3WeaponReady)))
        return;
    // The event belongs to the hold flag alone, and it fires before the flags are cleared, so a
    // handler still sees the old state. A weapon that is merely ready loses its flag and its link
    // without an event.
    if (object.lObjAttribs3 & kAttr3WeaponHold)
        do_event_fire(&object, kEventWeaponReleased, false);
    object.lObjAttribs3 &= ~(kAttr3WeaponHold | kAttr3WeaponReady);
    dropLinkedObject(&object);
}

// The cap of the active speed limits on a raise.
float limitedSpeed(const _OBJECT& object, float requested)
{
    if (!(object.lObjAttribs3 & (kAttr3LimitA | kAttr3LimitB)))
        return requested;
    float limit = kNoLimit;
    if ((object.lObjAttribs3 & kAttr3LimitA) && object.fPathSpeedLimit <= limit)
        limit = object.fPathSpeedLimit;
    if ((object.lObjAttribs3 & kAttr3LimitB) && object.fAvoidSpeedLimit <= limit)
        limit = object.fAvoidSpeedLimit;
    return limit;
}

// Every grid the object is filed in moves it to its current cell.
void refileInGrids(_OBJECT& object)
{
    CObjectWorld& world = objectWorld();
    if (object.lObjAttribs3 & kAttr3InPartyGrid) {
        if (CPartyObjectSectors* grid = world.partySectors(object.sParty))
            sectorsUpdateObject(&object, *grid);
    }
    if (object.lObjAttribs3 & kAttr3InOpsIdGrid)
        opsIdSectorsUpdateObject(world.osectors, &object);
    if (object.lObjAttribs3 & kAttr3InFurtherGrid)
        sectorsUpdateObject(&object, world.ssectors);
}

// The array part of a cut: the n points nearest the destination go, the stop point becomes the
// destination, and the object aims at the next point.
void cutPathArrays(_OBJECT& object, int32_t n, const _vector2D& at)
{
    // With five points to reach and n = 2, the drop leaves three, the insert opens slot 0 and
    // makes it four, and the stop point fills that slot as the new destination.
    do_obj_dropPathPoints(n, object);
    do_obj_insertPathPoints(object, 1);
    _vector2D* points = pathPoints(object);
    if (!points)
        return;
    points[0] = at;
    if (_PATHSEGMENT* segments = pathSegments(object)) {
        // After the insert, an index of 1 means the stop point is the sole point left, so there is
        // no neighbour to measure a length to.
        segments[0].length = object.sPathIndex > 1 ? distance(at, points[1]) : 0.0f;
        segments[0].flags = kSegmentMarkCut;
    }
    do_obj_popPathPoint(object, false);
}

}  // namespace

CSlotStore<PathPointArray>& pathPointStore()
{
    static CSlotStore<PathPointArray> store("path points");
    return store;
}

CSlotStore<PathSegmentArray>& pathSegmentStore()
{
    static CSlotStore<PathSegmentArray> store("path lengths");
    return store;
}

_vector2D* pathPoints(const _OBJECT& object)
{
    PathPointArray* points = object.hPathPoints ? pathPointStore().get(object.hPathPoints) : nullptr;
    // An array shorter than the recorded count is treated as no path, so callers may index up to
    // sPathCount without a further check. The pointer refers to the stored array and must not be
    // used after a call that replaces it, such as an insert that has to grow.
    if (!points || points->empty() || int32_t(points->size()) < object.sPathCount)
        return nullptr;
    return points->data();
}

_PATHSEGMENT* pathSegments(const _OBJECT& object)
{
    PathSegmentArray* segments = object.hPathLengths ? pathSegmentStore().get(object.hPathLengths) : nullptr;
    // Null here is an ordinary result where no segments are kept, and callers have to fall back on
    // the points.
    if (!segments || segments->empty() || int32_t(segments->size()) < object.sPathCount)
        return nullptr;
    return segments->data();
}

bool pathsKeepSegments()
{
    return objectsOnHostPath();
}

std::vector<_vector2D> pathPointList(const _OBJECT& object)
{
    const _vector2D* points = pathPoints(object);
    // The copy stays valid when the stored path is changed or freed afterwards.
    return points ? std::vector<_vector2D>(points, points + object.sPathCount) : std::vector<_vector2D>{};
}

std::vector<_PATHSEGMENT> pathSegmentList(const _OBJECT& object)
{
    const _PATHSEGMENT* segments = pathSegments(object);
    return segments ? std::vector<_PATHSEGMENT>(segments, segments + object.sPathCount) : std::vector<_PATHSEGMENT>{};
}

void do_obj_allocPath(int32_t count, _OBJECT& object)
{
    // The handles are overwritten without being freed, so an existing path must be released first,
    // as setObjectPath and detourVia do. The index is not set here either.
    object.sPathCount = int16_t(std::clamp<int32_t>(count, 0, INT16_MAX));
    object.hPathPoints = pathPointStore().add(newPoints(object.sPathCount));
    object.hPathLengths = pathsKeepSegments() ? pathSegmentStore().add(newSegments(object.sPathCount)) : 0;
}

void do_obj_dropPathPoints(int32_t n, _OBJECT& object)
{
    const int32_t index = clampIndex(object);
    // Asking for more points than are left drops all of them, and a negative number drops none.
    const int32_t drop = std::clamp(n, 0, index);
    if (drop == 0)
        return;
    // The remaining points slide down to index 0: with five to reach and two dropped, old points
    // 2, 3 and 4 become 0, 1 and 2. The forward copy is right for this overlap, since the
    // destination lies before the source. The arrays and sPathCount keep their size.
    if (PathPointArray* points = pathPointStore().peek(object.hPathPoints))
        std::copy(points->begin() + drop, points->begin() + index, points->begin());
    if (PathSegmentArray* segments = pathSegmentStore().peek(object.hPathLengths);
        segments && int32_t(segments->size()) >= index)
        std::copy(segments->begin() + drop, segments->begin() + index, segments->begin());
    object.sPathIndex = int16_t(index - drop);
}

void do_obj_insertPathPoints(_OBJECT& object, int32_t n)
{
    if (n <= 0)
        return;
    const int32_t index = clampIndex(object);
    // The new slots open at the destination end, indexes 0 to n - 1, and the points still to reach
    // move up by n. The caller must fill the slots, because a reused array still holds old values
    // there.
    const int32_t needed = index + n;
    const bool segmentsToo = pathsKeepSegments();
    PathPointArray* points = pathPointStore().peek(object.hPathPoints);
    PathSegmentArray* segments = segmentsToo ? pathSegmentStore().peek(object.hPathLengths) : nullptr;
    // The array is reused when the points already passed leave enough room: with six stored, three
    // to reach and two new, five fit. Otherwise new arrays of exactly the needed size are made and
    // the passed points are lost.
    if (!points || object.sPathCount < needed || (segmentsToo && !segments)) {
        auto newP = newPoints(needed);
        auto newS = newSegments(needed);
        if (points)
            std::copy(points->begin(), points->begin() + index, newP->begin() + n);
        if (segments && int32_t(segments->size()) >= index)
            std::copy(segments->begin(), segments->begin() + index, newS->begin() + n);
        // The old arrays may go only now, after their points have been copied out.
        freeArrays(object);
        object.hPathPoints = pathPointStore().add(std::move(newP));
        object.hPathLengths = segmentsToo ? pathSegmentStore().add(std::move(newS)) : 0;
        object.sPathCount = int16_t(needed);
    } else {
        // The ranges overlap and move upward, so the copy has to run from the back; a forward copy
        // would overwrite points not yet moved.
        std::copy_backward(points->begin(), points->begin() + index, points->begin() + needed);
        if (segments)
            std::copy_backward(segments->begin(), segments->begin() + index, segments->begin() + needed);
    }
    object.sPathIndex = int16_t(needed);
}

void setObjectPath(_OBJECT& object, const std::vector<_vector2D>& points)
{
    // The old path goes first, so an empty list simply clears the path.
    freeObjectPath(object);
    if (points.empty())
        return;
    do_obj_allocPath(int32_t(points.size()), object);
    // Every point counts as still to reach. The list must come in stored order, destination first,
    // and the object is not aimed yet; do_obj_popPathPoint does that.
    object.sPathIndex = object.sPathCount;
    _vector2D* stored = pathPoints(object);
    if (!stored)
        return;
    std::copy(points.begin(), points.begin() + object.sPathCount, stored);
    if (_PATHSEGMENT* segments = pathSegments(object)) {
        for (int32_t i = 0; i + 1 < object.sPathCount; ++i)
            segments[i].length = distance(stored[i], stored[i + 1]);
    }
}

void freeObjectPath(_OBJECT& object)
{
    // Unlike do_obj_clearPath, this keeps the stored destination and sends nothing.
    freeArrays(object);
    object.sPathCount = 0;
    object.sPathIndex = 0;
}

namespace {

// True when the waypoint, in whole map units as the object aims at it, is where the object stands.
bool onOwnPosition(const _OBJECT& object, const _vector2D& point)
{
    return int32_t(point.x) == int32_t(object.fSubX) && int32_t(point.y) == int32_t(object.fSubY);
}

}  // namespace

bool do_obj_popPathPoint(_OBJECT& object, bool place)
{
    int32_t index = object.sPathIndex;
    const _vector2D* points = pathPoints(object);
    // Aims at the point the index already names; apart from skipping points underfoot, counting
    // down is left to the caller. False means there is no direction to move in.
    if (index - 1 < 0 || !points || index > object.sPathCount)
        return false;
    // The point just passed lies one index higher, and placing the object on it removes any
    // overshoot. At the very start of a path no such point exists, hence the check against the
    // count.
    if (place && index < object.sPathCount)
        placeAt(object, points[index]);
    // A waypoint where the object already stands is passed at once; the destination is kept.
    while (index > 1 && onOwnPosition(object, points[index - 1]))
        --index;
    object.sPathIndex = int16_t(index);
    // The aim uses whole units, the same values that go into the record's next point.
    const _vector2D next{float(int32_t(points[index - 1].x)), float(int32_t(points[index - 1].y))};
    setNextPoint(object, next);
    const float dx = next.x - object.fSubX;
    const float dy = next.y - object.fSubY;
    const float length = length2D(dx, dy);
    // Standing exactly on the point gives no direction; returning here avoids a division by zero
    // and keeps the drive direction unchanged.
    if (length == 0.0f) {
        setMovementVector(object, dx, dy);
        return false;
    }
    setMovementVector(object, dx / length, dy / length);
    setWantedDriveDirection(object, CDirection32::vectorToDir32(dx, dy));
    return true;
}

void do_obj_clearPath(_OBJECT& object, bool send)
{
    freeObjectPath(object);
    // Clearing the destination lets do_obj_setMoveTarget accept the same target again instead of
    // taking it for the current one.
    object.sPathDestX = 0;
    object.sPathDestY = 0;
    if (send && !movementSimulation() && !(object.lObjAttribs4 & kAttr4NoPathMessages))
        writeHostObjectMessage(object, NetMsg<NETMSG_FREENAVPOINTS>{});
}

float do_obj_getPathRemain(const _OBJECT& object)
{
    const int32_t index = clampIndex(object);
    const _vector2D* points = pathPoints(object);
    if (index <= 0 || !points)
        return 0.0f;
    // The way to the next point is measured from the object itself, and the legs after it are
    // added. With three points to reach, that is the distance to point 2 plus segments 1 and 0.
    float length = distance(position(object), points[index - 1]);
    if (const _PATHSEGMENT* segments = pathSegments(object); segments && pathsKeepSegments()) {
        for (int32_t i = 0; i <= index - 2; ++i)
            length += segments[i].length;
        return length;
    }
    // Without stored lengths the legs are measured between truncated points, so the result can
    // differ slightly from the sum of the stored lengths.
    for (int32_t i = 0; i + 1 < index; ++i)
        length += wholeUnitDistance(points[i], points[i + 1]);
    return length;
}

int32_t do_obj_getPathLength(const _OBJECT& object)
{
    const _PATHSEGMENT* segments = pathSegments(object);
    if (object.sPathCount <= 0 || !segments)
        return 0;
    float sum = 0.0f;
    // The sum runs over the stored count, not the index, so legs already travelled are included.
    for (int32_t i = 0; i < object.sPathCount; ++i)
        sum += segments[i].length;
    return truncateToLong(sum);
}

PathPoint do_obj_getPathPoint(const _OBJECT* object, float along)
{
    const _vector2D* points = object ? pathPoints(*object) : nullptr;
    if (!points || object->sPathCount <= 0)
        return {kNoPathPoint, kNoPathPoint};
    // The walk begins at the highest index, where the route starts, whatever the object's own
    // progress. For stored points (100, 0), (40, 0), (0, 0) and along = 70, the first leg uses 40
    // and the remaining 30 lead to (70, 0).
    const int32_t first = object->sPathCount - 1;
    if (along <= 0.0f)
        return {int32_t(points[first].x), int32_t(points[first].y)};
    const _PATHSEGMENT* segments = pathSegments(*object);
    for (int32_t i = first; i > 0; --i) {
        const _vector2D& from = points[i];
        const _vector2D& to = points[i - 1];
        const float length = segments ? segments[i - 1].length : distance(from, to);
        const float direct = distance(from, to);
        // The check on the direct distance passes over legs of no length, which would otherwise
        // divide by zero.
        if (along < length && direct > 0.0f) {
            const float x = from.x + (to.x - from.x) / direct * along;
            const float y = from.y + (to.y - from.y) / direct * along;
            return {int32_t(x), int32_t(y)};
        }
        along -= length;
    }
    return {int32_t(points[0].x), int32_t(points[0].y)};
}

bool do_obj_stepSpeed(_OBJECT& object, float speed)
{
    const float old = object.fWantedSpeed;
    // A stop is accepted even when the speed is locked or a path is awaited.
    if (speed == 0.0f) {
        object.fWantedSpeed = 0.0f;
        return true;
    }
    if (object.lObjAttribs3 & kAttr3SpeedLocked)
        return false;
    // Lowering is allowed while a path is awaited; a raise is not. With a wanted speed of 30, a
    // call with 20 succeeds in that state, and a call with 40 returns false and leaves 30.
    if (speed <= old) {
        object.fWantedSpeed = speed;
        return true;
    }
    if (object.lObjAttribs3 & kAttr3AwaitingPath)
        return false;
    object.fWantedSpeed = limitedSpeed(object, speed);
    // The weapon is released on a real start from standstill; a prediction must not fire the event
    // or drop the link.
    if (old == 0.0f && object.fWantedSpeed > 0.0f && !movementSimulation())
        releaseWeaponHold(object);
    return true;
}

namespace {

// The corner marker of the path overlay: a cross at the slow-down point of a selected object.
constexpr int32_t kCornerMarkParam = 0x00FA0007;

void markCorner(const _OBJECT& object, const _vector2D& corner)
{
    if (!g_devVars.pathOverlay || !object.bSelected || movementSimulation())
        return;
    // The marks follow this machine's own selection: they stay here.
    const LocalOtaoScope local;
    addOtao(int16_t(corner.x), int16_t(corner.y), kOtaoDebugCross, kCornerMarkParam);
}

}  // namespace

namespace {

// slowDownSearch over the path points already read. The speed control runs every 100 ms of every
// moving object and of every collision prediction: the deceleration is read at the first marked
// segment, most paths have none within the look-ahead.
bool slowDownOnPath(const _OBJECT& object, const _vector2D* points, float x, float y, float lookAhead, float& speed)
{
    const int32_t index = clampIndex(object);
    if (index < 1 || !points)
        return false;
    const _PATHSEGMENT* segments = pathSegments(object);
    const float maxSpeed = float(object.sSinkLimit);
    bool decelerationRead = false;
    float deceleration = 0.0f;
    TypeMotionValues profile;
    bool found = false;
    _vector2D at{};
    // The first leg is measured from the given position, which may lie anywhere along the way; the
    // later legs are whole segments.
    float running = distance({x, y}, points[index - 1]);
    for (int32_t k = index - 1; k >= 0; --k) {
        if (k < index - 1)
            running += segments ? segments[k].length : distance(points[k + 1], points[k]);
        if (running > lookAhead)
            break;
        // The marks live in the segments, so a path without them never yields a slow-down here.
        const uint16_t mark = segments ? segments[k].flags : 0;
        if (!(mark & (kSegmentTight | kSegmentMedium)))
            continue;
        if (!decelerationRead) {
            profile = typeMotionValues(object.sGroup);
            deceleration = profile.speedProfile[1];
            decelerationRead = true;
        }
        if (deceleration <= 0.0f)
            continue;
        // A corner with both marks is treated as tight.
        const float percent = profile.speedProfile[(mark & kSegmentTight) ? 4 : 3];
        const float corner = maxSpeed * percent / 100.0f;
        // Uniform deceleration from the maximum speed down to the corner speed.
        const float braking = (maxSpeed + corner) * 0.5f * (maxSpeed - corner) / deceleration;
        // Among the corners already within braking distance the slowest one wins, even if a faster
        // one comes sooner. When none qualifies, speed is left untouched.
        if (running < braking && (!found || corner < speed)) {
            speed = corner;
            at = points[k];
            found = true;
        }
    }
    if (found)
        markCorner(object, at);
    return found;
}

}  // namespace

bool slowDownSearch(const _OBJECT& object, float x, float y, float lookAhead, float& speed)
{
    return slowDownOnPath(object, pathPoints(object), x, y, lookAhead, speed);
}

void do_obj_speedControl(_OBJECT& object, int32_t /*gameTime*/)
{
    if (object.lObjAttribs2 & kAttr2NoPathSpeedLimit)
        return;
    const _vector2D* points = pathPoints(object);
    if (object.sPathIndex <= 0 || !points)
        return;
    float limit = kNoLimit;
    if (!slowDownOnPath(object, points, object.fSubX, object.fSubY, kLookAhead, limit))
        limit = kNoLimit;
    const float dx = float(truncateToLong(points[0].x - object.fSubX));
    const float dy = float(truncateToLong(points[0].y - object.fSubY));
    const float toDestination = float(truncateToLong(length2D(dx, dy)));
    const float maxSpeed = float(object.sSinkLimit);
    const TypeMotionValues values = typeMotionValues(object.sGroup);
    // Entry 2 of the profile is a distance and entry 0 a speed: at that distance or nearer the
    // destination, the unit is held to the arrival speed, or to a slower corner speed if there is
    // one.
    if (toDestination > values.speedProfile[2])
        limit = std::min(limit, maxSpeed);
    else
        limit = std::min(limit, values.speedProfile[0]);
    // The flag and the limit are stored before do_obj_stepSpeed is called, because a raise reads
    // them back. With a maximum of 60 and a corner limit of 30 the flag is set; once the limit
    // reaches 60 again it is cleared.
    if (maxSpeed > limit) {
        object.lObjAttribs3 |= kAttr3LimitA;
        object.fPathSpeedLimit = limit;
    } else {
        object.lObjAttribs3 &= ~kAttr3LimitA;
    }
    do_obj_stepSpeed(object, limit);
}

void do_obj_stopMoving(_OBJECT& object, int32_t brakeTime, int32_t wholeSquad)
{
    const std::vector<_OBJECT*> units =
        wholeSquad == 1 ? squadMembersOrSelf(&object) : std::vector<_OBJECT*>{&object};
    for (_OBJECT* unit : units) {
        // Units without this attribute keep their wanted speed and are stopped by the shortened
        // path alone.
        if ((unit->lObjAttribs2 & kAttr2Decelerates) && unit->fWantedSpeed > 0.0f) {
            unit->fWantedSpeed = 0.0f;
            IObjectMessages* messages = objectMessages();
            if (CNetMsgLayer* layer = messages->isHost() ? messages->messageLayer() : nullptr) {
                layer->selectObject(NetStream::Immediate, unit->sHostObjNr);
                netmsgWrite(*layer, NetStream::Immediate, NetMsg<NETMSG_IMC_SETNORMALSPEEDWANTED0>{getGameTime()});
            }
        }
        // The flag blocks raises of the wanted speed, so the unit does not pick up again on its
        // own. Cancelling the route requests keeps an older order from giving it a new path after
        // the stop.
        unit->lObjAttribs3 |= kAttr3AwaitingPath;
        do_obj_cutPath(*unit, brakeTime);
        routeServer().cancelRouteRequests(*unit);
    }
}

void do_obj_cutPath(_OBJECT& object, int32_t brakeTime)
{
    // The extension flags are updated even when nothing is cut below; pending is set just for a
    // unit that still has points to reach.
    if (_OBJEXT* ext = getObjExt(&object)) {
        if (object.sPathIndex > 0)
            ext->lFlags |= kExtCutPending;
        ext->lFlags &= ~kExtCutDone;
    }
    // The points still beyond the stop point give way to it.
    const MovementPrediction stop = simulateMovementSteps(object, brakeTime, getGameTime(), motionParamsOf(object));
    // The prediction tells how many points would still be ahead at the stop. If five are ahead now
    // and two would be then, those two nearest the destination give way to the stop point, which
    // leaves four.
    const int32_t n = stop.pathIndex;
    if (n <= 0 || !objectsOnHostPath())
        return;
    cutPathArrays(object, n, {float(stop.x), float(stop.y)});
    // The message carries the number dropped and the new end point, enough for do_obj_applyCutPath
    // to make the same cut on the copy.
    if (!(object.lObjAttribs4 & kAttr4NoPathMessages))
        writeHostObjectMessage(object, NetMsg<NETMSG_CUTPATH>{int16_t(n), uint16_t(stop.x), uint16_t(stop.y)});
}

namespace {

// do_obj_detourVia, and with replace a detour in progress gives way to the new point.
bool detourVia(_OBJECT& object, float x, float y, bool replace)
{
    const int32_t reached = clampIndex(object);
    const _vector2D* old = pathPoints(object);
    // The points kept: those still to reach, without the detour point aimed at when it is replaced.
    const int32_t index = reached - int32_t(replace && do_obj_isDetouring(object));
    // With no point left after the detour, there is nothing to return to and the call is refused.
    // Refusals come before the first change, so the path stays as it was.
    if (index <= 0 || !old || !objectsOnHostPath() || movementSimulation() || !std::isfinite(x) ||
        !std::isfinite(y) || index + 1 > CRouteServer::kPathCapacity)
        return false;
    // The point is cut to the whole 16-bit units that the message can carry, so the host steers
    // for the same point as its clients.
    const auto wire = [](float v) { return float(int16_t(std::clamp<int32_t>(truncateToLong(v), INT16_MIN, INT16_MAX))); };
    // The points are copied before freeArrays removes the array they come from. The detour point
    // goes last, which makes it the next one aimed at: three points to reach become four, with the
    // detour at index 3.
    std::vector<_vector2D> points(old, old + index);
    points.push_back({wire(x), wire(y)});
    std::vector<_PATHSEGMENT> segments(points.size());
    if (const _PATHSEGMENT* kept = pathSegments(object))
        std::copy(kept, kept + index, segments.begin());
    // The leg into the former next point now begins at the detour, so its old length no longer
    // holds.
    segments[size_t(index - 1)].length = distance(points[size_t(index - 1)], points[size_t(index)]);
    segments[size_t(index)] = {0.0f, kSegmentMarkDetour, 0};
    freeArrays(object);
    do_obj_allocPath(index + 1, object);
    object.sPathIndex = object.sPathCount;
    if (_vector2D* stored = pathPoints(object))
        std::copy(points.begin(), points.end(), stored);
    if (_PATHSEGMENT* stored = pathSegments(object))
        std::copy(segments.begin(), segments.end(), stored);
    do_obj_popPathPoint(object, false);
    if (object.lObjAttribs4 & kAttr4NoPathMessages)
        return true;
    NetMsg<NETMSG_ADDNAVPOINTS> add;
    add.points.items.reserve(points.size());
    for (const _vector2D& p : points)
        add.points.items.push_back({int16_t(p.x), int16_t(p.y)});
    const float remain = do_obj_getPathRemain(object);
    const auto remainWord = int16_t(std::clamp<int32_t>(truncateToLong(remain), INT16_MIN, INT16_MAX));
    // The order of the three messages matters: do_obj_setNavPoints adds to whatever path the copy
    // has, so the old one must be freed first, and the position along the path has a meaning only
    // once the new points are there.
    writeHostObjectMessage(object, NetMsg<NETMSG_FREENAVPOINTS>{});
    writeHostObjectMessage(object, add);
    writeHostObjectMessage(object, NetMsg<NETMSG_SETPATHPOS>{remainWord, object.fSpeed});
    return true;
}

}  // namespace

bool do_obj_detourVia(_OBJECT& object, float x, float y)
{
    return detourVia(object, x, y, false);
}

bool do_obj_turnDetour(_OBJECT& object, float x, float y)
{
    return detourVia(object, x, y, true);
}

bool do_obj_isDetouring(const _OBJECT& object)
{
    const int32_t index = clampIndex(object);
    const _PATHSEGMENT* segments = pathSegments(object);
    // Looks at the point aimed at now, so the answer turns false as soon as the detour point is
    // passed.
    return index > 0 && segments && (segments[index - 1].flags & kSegmentMarkDetour);
}

void do_obj_setPos(_OBJECT& object, float x, float y)
{
    // Held path steps refer to the path being dropped and must not be applied at the new place.
    forgetHeldPathSteps(object);
    do_obj_clearPath(object, false);
    object.fSubX = x;
    object.fSubY = y;
    refileInGrids(object);
    // y goes into the upper 16 bits and x into the lower: (300, 200) packs to 200 * 65536 + 300 =
    // 13107500. The mask keeps the sign bits of a negative x out of the y half.
    const uint32_t packed = (uint32_t(int32_t(y)) << 16) | (uint32_t(int32_t(x)) & 0xFFFFu);
    writeHostObjectMessage(object, NetMsg<NETMSG_SETOBJECTLONG>{kLongPosition, int32_t(packed)});
}

void do_obj_setNavPoints(_OBJECT& object, const std::vector<_vector2D>& received)
{
    const int32_t n = int32_t(received.size());
    if (n <= 0)
        return;
    // Received points go in beyond those still to reach, so a path can arrive in several parts.
    // With two to reach and three received the index becomes 5, and the object still heads for its
    // old next point.
    do_obj_insertPathPoints(object, n);
    _vector2D* points = pathPoints(object);
    if (!points)
        return;
    std::copy(received.begin(), received.end(), points);
    do_obj_popPathPoint(object, false);
}

void do_obj_applyCutPath(_OBJECT& object, int32_t n, float x, float y)
{
    // A cut of more points than the copy still has to reach is ignored as a whole, not shortened.
    if (n <= 0 || n > object.sPathIndex)
        return;
    cutPathArrays(object, n, {x, y});
}

void do_obj_advanceAlongPath(_OBJECT& object, float along)
{
    const _vector2D* points = pathPoints(object);
    if (!points || object.sPathIndex <= 0 || object.sPathCount <= 0 || along <= 0.0f)
        return;
    _vector2D from = position(object);
    for (int32_t next = clampIndex(object) - 1; next >= 0; --next) {
        const _vector2D& to = points[next];
        const float length = distance(from, to);
        // From (0, 0) with points (30, 0) and then (30, 40) ahead, 50 units use up the first leg
        // and put the object at (30, 20) with index 1. Legs of no length never pass this test, so
        // the division is never by zero.
        if (along < length) {
            const float ux = (to.x - from.x) / length;
            const float uy = (to.y - from.y) / length;
            object.sPathIndex = int16_t(next + 1);
            setNextPoint(object, to);
            placeAt(object, {from.x + ux * along, from.y + uy * along});
            setMovementVector(object, ux, uy);
            return;
        }
        along -= length;
        from = to;
    }
    // A distance reaching past the end stops at the destination with nothing left to reach; the
    // arrays stay stored.
    object.sPathIndex = 0;
    placeAt(object, points[0]);
    setMovementVector(object, 0.0f, 0.0f);
}

float do_obj_getScreenY(const _OBJECT& object)
{
    // Height lifts the object on the screen: a height of 117.6 moves it up by 100 units.
    return objectMapY(object) - object.fHeight / kScreenYFactor;
}

bool do_obj_isMoving(const _OBJECT& object)
{
    // A route request still waiting on the server counts as moving, so a unit that stands still
    // with an order under way is not taken for idle.
    return object.fSpeed != 0.0f || object.fWantedSpeed != 0.0f || object.sPathIndex != 0 ||
           routeServer().pendingCount(object.sObjNr) > 0;
}

void setMovementSimulation(bool on)
{
    // A plain switch without nesting: whoever turns it on must turn it off again after the
    // prediction, or real changes would go unsent.
    g_simulation = on;
}

bool movementSimulation()
{
    return g_simulation;
}

}  // namespace zq
