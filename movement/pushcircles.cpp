// Squad and static push circles, the push and the placement offset.
#include "movement/pushcircles.h"

#include "movement/formation.h"
#include "objects/placed/pushcirclelist.h"
#include "objects/queries/areaqueries.h"
#include "objects/records/objext.h"
#include "objects/records/typeprops.h"
#include "objects/world/partyrelations.h"
#include "zqgen_lib/diagnostics/exception.h"
#include "zqgen_lib/geometry/saturate.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <set>
#include <vector>

namespace zq {

namespace {

// Keeps a placed object or squad clear of its neighbours by treating both as sets of circles.
// placeWithPushCircles gets the circles of the object, then those of the objects around it, moves
// the first set in small steps away from the second and keeps the shift of its first circle as the
// last offset. Both sets come from getSquadCircles, which chooses between a formation block, a
// stored list and a row of three. Running out of room goes through report, and in quiet mode the
// caller then simply sees a count of 0.
constexpr int16_t kColPushRadius = 441;
constexpr int16_t kColSlotDistance = 26;
constexpr int16_t kColFormationSquad = 31;
constexpr int16_t kSetBlockFactors = 566;
constexpr int16_t kSetHostileFactor = 451;
constexpr uint32_t kExtIgnorePush = 0x40;
constexpr float kTurnLimitDegrees = 135.0f;
constexpr float kStillStep = 0.001f;
constexpr float kRadToDeg = 57.29577951308232f;

const char* fileName(const std::source_location& where)
{
    const char* path = where.file_name();
    const char* slash = std::strrchr(path, '/');
    return slash ? slash + 1 : path;
}

// A half extent of n slots: d (n / 2 - 0.5) for even n, d (n / 2) for odd n.
float halfExtent(float d, int32_t n)
{
    // This is how far the outermost slot centre lies from the middle: with d = 20, four slots give
    // 20 * 1.5 = 30 and three give 20 * 1 = 20.
    return n % 2 == 0 ? d * (float(n) / 2.0f - 0.5f) : d * float(n / 2);
}

float partyScale(int32_t party, int32_t other)
{
    // Party numbers below 1 have no relation to look up and keep the plain size.
    if (party < 1 || other < 1)
        return 1.0f;
    const uint8_t relation = g_partyRelations.get(party, other);
    const bool hostile = relation == CPartyRelations::kHostile || relation == 32 || relation == 33;
    return hostile ? settingsFloat(kSetHostileFactor, 0) : 1.0f;
}

}  // namespace

void CPushCircleFuncs::report(const char* what, const char* function, const std::source_location& where,
                              const _OBJECT* object, float x, float y, bool withPosition)
{
    char text[256];
    if (withPosition && object) {
        std::snprintf(text, sizeof(text), "%s(%d) %s:\n%s\nsGroup: %d\npos: (%d,%d)", fileName(where),
                      int(where.line()), function, what, int(object->sGroup), int(truncateToLong(x)),
                      int(truncateToLong(y)));
    } else {
        std::snprintf(text, sizeof(text), "%s(%d) %s:\n%s", fileName(where), int(where.line()), function, what);
    }
    // Stored before raising, so the text can be read back in quiet mode too. snprintf cuts it to
    // the buffer.
    m_lastError = text;
    if (!m_quiet)
        _exception::raise(text);
}

// Covers a squad's formation with a grid of circles. isBlock tells the caller whether the answer
// is final: while it is false the other kinds of circles are tried, but once it is true even a
// count of 0 stands.
int32_t CPushCircleFuncs::formationBlock(_OBJECT& object, _PUSHCIRCLE* out, int32_t heading, int32_t capacity,
                                         float x, float y, float scale, bool& isBlock)
{
    isBlock = false;
    const std::vector<_OBJECT*> members = squadMembersOrSelf(&object);
    const int32_t n = int32_t(members.size());
    if (n <= 1)
        return 0;
    const int16_t mainType = members.front()->sGroup;
    if (!typeHas(mainType, kColFormationSquad))
        return 0;
    isBlock = true;
    // The first radius is the size of each circle; the second only sets how densely the grid is
    // filled.
    const float rx = float(typeLong(object.sGroup, kColPushRadius, 0)) * scale;
    const float ry = float(typeLong(object.sGroup, kColPushRadius, 1)) * scale;
    if (ry <= 0.0f)
        return 0;  // no push radius along: no block
    const _OBJEXT* ext = objExtOf(&object);
    const int32_t w = std::clamp<int32_t>(ext ? ext->sFormationWidth : 1, 1, n);
    // Rounds up so that a partly filled last rank counts: 10 members at width 4 make 13 / 4 = 3
    // ranks.
    const int32_t ranks = (n + w - 1) / w;
    const float slot = float(typeLong(mainType, kColSlotDistance));
    const float g = halfExtent(slot, w) * settingsFloat(kSetBlockFactors, 0);
    const float l = halfExtent(slot, ranks) * settingsFloat(kSetBlockFactors, 1);
    // The count is odd, so the loop from -(across / 2) to across / 2 yields exactly this many
    // columns around the middle. With g = 40 and ry = 15 it is 2 * 2 + 3 = 7, spaced 80 / 6 = 13.3
    // apart.
    const int32_t across = 2 * truncateToLong(g / ry) + 3;
    const float stepAcross = 2.0f * g / float(across - 1);
    const int32_t t = truncateToLong(l / ry);
    // A block shallower than one radius gets just its front and back rows, which also avoids
    // dividing by along - 1 = 0. With l = 40 and ry = 15 there are 5 rows, 20 apart.
    const int32_t along = t == 0 ? 2 : 2 * t + 1;
    const float stepAlong = t == 0 ? 2.0f * l : 2.0f * l / float(along - 1);
    // Checked before the first write to out; the 64-bit product cannot overflow.
    if (int64_t(across) * along > capacity) {
        report("max. circles exceeded", "CPushCircleFuncs::getSquadCircles", std::source_location::current(), &object,
               x, y, true);
        return 0;
    }
    // The second modulo keeps the angle in 0 .. 359 for large headings as well: 900 gives -90,
    // then 270.
    const int32_t s = ((810 - heading) % 360 + 360) % 360;
    const float sn = sinDegree(s);
    const float cs = cosDegree(s);
    int32_t count = 0;
    for (int32_t i = -(across / 2); i <= across / 2; ++i) {
        for (int32_t j = 0; j < along; ++j) {
            const float cx = float(i) * stepAcross;
            const float cy = float(j) * stepAlong;
            // Rows start at the given position and extend to one side, as j begins at 0. The y
            // offset is halved after the rotation, so the block is flattened on the map while its
            // circles stay round.
            out[count++] = {x + (cx * cs - cy * sn), y + (cy * cs + cx * sn) / 2.0f, rx};
        }
    }
    return count;
}

// Turns the stored signed bytes into map units around (x, y). No scale comes in here, so these
// circles keep their stored size whatever the party relation.
int32_t CPushCircleFuncs::circleList(const _OBJECT& object, _PUSHCIRCLE* out, int32_t capacity, float x, float y)
{
    const _PUSHCIRCLELIST list = pushCircleList(object);
    // A count above the record's room is read as a full list.
    const int32_t n = std::min<int32_t>(list.count, kPushCircleListMax);
    if (n > capacity) {
        report("max. circles exceeded", "CPushCircleFuncs::getSquadCircles", std::source_location::current(), &object,
               x, y, false);
        return 0;
    }
    for (int32_t i = 0; i < n; ++i) {
        const int8_t* c = list.circles[i];
        out[i] = {x + float(c[0]) * kPushCircleUnit, y + float(c[1]) * kPushCircleUnit, float(c[2]) * kPushCircleUnit};
    }
    return n;
}

int32_t CPushCircleFuncs::getSquadCircles(_OBJECT& object, _PUSHCIRCLE* out, int32_t heading, int32_t capacity,
                                          float x, float y, float scale)
{
    if (capacity <= 0) {
        m_lastError = "max. circles exceeded";
        if (!m_quiet)
            _exception::raise("max. circles exceeded");
        return 0;
    }
    bool isBlock = false;
    const int32_t block = formationBlock(object, out, heading, capacity, x, y, scale, isBlock);
    if (isBlock)
        return block;
    if (object.sGroup == kCircleListType)
        return circleList(object, out, capacity, x, y);
    const int32_t radius = typeLong(object.sGroup, kColPushRadius, 0);
    // Tested before the capacity, so an object without a push radius never reports a lack of room.
    if (radius == 0)
        return 0;
    if (capacity < 3) {
        report("max. circles exceeded", "CPushCircleFuncs::getSquadCircles", std::source_location::current(), &object,
               x, y, false);
        return 0;
    }
    const float r = float(radius) * scale;
    // The object's own position comes first because placeWithPushCircles measures the shift on
    // circle 0. The scale changes the radii but not the 32-unit spacing.
    out[0] = {x, y, r};
    out[1] = {x + 32.0f, y, r};
    out[2] = {x - 32.0f, y, r};
    return 3;
}

// Works in two passes: first the keys found in the box are reduced to distinct, living objects
// other than the owner, then each one adds its circles behind those already written.
int32_t CPushCircleFuncs::getStaticCircles(const int32_t box[4], _PUSHCIRCLE* out, int32_t ownKey, int32_t party,
                                           bool skipClass3)
{
    std::vector<int32_t> found;
    collectKeysInRect(box, found);
    std::set<int32_t> keys;
    std::vector<_OBJECT*> objects;
    for (int32_t key : found) {
        _OBJECT* o = findObjectByOpsIdB(key);
        if (!o || o->bDeleted || o->bDestroyed || key == ownKey || (skipClass3 && getTypeClass(o->sGroup) == 3) ||
            !keys.insert(key).second)
            continue;
        if (int32_t(keys.size()) > kStaticCapacity) {
            report(": max. opsids exceeded", "CPushCircleFuncs::getStaticCircles", std::source_location::current(),
                   nullptr, 0.0f, 0.0f, false);
            return 0;
        }
        objects.push_back(o);
    }
    int32_t count = 0;
    for (_OBJECT* o : objects) {
        const int32_t room = kStaticCapacity - count;
        // Stopping here matters, since getSquadCircles treats a capacity of 0 as an error.
        if (room <= 0)
            break;
        count += getSquadCircles(*o, out + count, 0, room, objectMapX(*o), objectMapY(*o), partyScale(party, o->sParty));
    }
    return count;
}

// Moves the whole set as one rigid body, a fixed distance per step, until nothing overlaps, the
// pushes cancel out, the direction turns back or the steps run out.
void CPushCircleFuncs::pushCircleSet(_PUSHCIRCLE* moving, int32_t movingCount, const _PUSHCIRCLE* fixed,
                                     int32_t fixedCount)
{
    struct Overlap {
        const _PUSHCIRCLE* circle;
        float amount;
    };
    std::vector<Overlap> remembered;
    remembered.reserve(kRememberedFixed);
    float firstX = 0.0f;
    float firstY = 0.0f;
    bool haveFirst = false;
    for (int32_t step = 0; step < kPushSteps; ++step) {
        // Starts again each step, so the value left behind is the overlap measured last, before
        // any move made in that same step.
        m_crowding = 0.0f;
        remembered.clear();
        for (int32_t f = 0; f < fixedCount && int32_t(remembered.size()) < kRememberedFixed; ++f) {
            float total = 0.0f;
            for (int32_t m = 0; m < movingCount; ++m) {
                const float d = std::hypot(moving[m].x - fixed[f].x, moving[m].y - fixed[f].y);
                // Radii of 20 and 15 at a distance of 30 overlap by 5; zero or less means the
                // circles do not overlap.
                const float overlap = fixed[f].r + moving[m].r - d;
                if (overlap > 0.0f)
                    total += overlap;
            }
            m_crowding += total;
            if (total > 0.0f)
                remembered.push_back({&fixed[f], total});
        }
        float px = 0.0f;
        float py = 0.0f;
        const float n = float(remembered.size());
        for (const Overlap& o : remembered) {
            float sx = 0.0f;
            float sy = 0.0f;
            for (int32_t m = 0; m < movingCount; ++m) {
                const float dx = moving[m].x - o.circle->x;
                const float dy = moving[m].y - o.circle->y;
                const float d = std::hypot(dx, dy);
                // Coinciding centres give no direction, and dividing by their distance would spoil
                // the sum.
                if (d > 0.0f) {
                    sx += dx / d;
                    sy += dy / d;
                }
            }
            // Deeper overlaps weigh more. One moving circle overlapping one of two remembered
            // circles by 4.5 adds 1 / 2 * 6 / 2 = 1.5 along the line between them. The sum only
            // sets the direction and the stop test, not the step's length.
            px += sx / n * (o.amount + 1.5f) / n;
            py += sy / n * (o.amount + 1.5f) / n;
        }
        const float length = std::hypot(px, py);
        // Written as a negation so that a NaN length ends the loop too. With no overlaps the sum
        // is 0 and it ends here as well.
        if (!(length >= kStillStep))
            break;
        const float ux = px / length;
        const float uy = py / length;
        if (!haveFirst) {
            firstX = ux;
            firstY = uy;
            // Compared with the first step's direction, not the previous one: a turn of 90 degrees
            // goes on, a reversal of 180 stops before the set swings back. The clamp keeps
            // rounding from pushing acos out of its domain.
            haveFirst = true;
        } else if (std::acos(std::clamp(ux * firstX + uy * firstY, -1.0f, 1.0f)) * kRadToDeg > kTurnLimitDegrees) {
            break;
        }
        for (int32_t m = 0; m < movingCount; ++m) {
            moving[m].x += ux * kPushStep;
            moving[m].y += uy * kPushStep;
        }
    }
}

void CPushCircleFuncs::placeWithPushCircles(int32_t x, int32_t y, _OBJECT& object, int32_t heading)
{
    // Reset first, so that the early return below leaves a zero offset.
    m_lastX = 0;
    m_lastY = 0;
    std::vector<_PUSHCIRCLE> moving(kSquadCapacity);
    const int32_t movingCount =
        getSquadCircles(object, moving.data(), heading, kSquadCapacity, float(x), float(y), 1.0f);
    const int32_t box[4] = {x - kPlacementReach, y - kPlacementReach, x + kPlacementReach, y + kPlacementReach};
    std::vector<_PUSHCIRCLE> fixed(kStaticCapacity);
    const int32_t fixedCount = getStaticCircles(box, fixed.data(), object.sOpsId, object.sParty, false);
    const _OBJEXT* ext = objExtOf(&object);
    if ((ext && (ext->lFlags & kExtIgnorePush)) || movingCount == 0)
        return;
    // A copy, because pushCircleSet changes the circles in place.
    const _PUSHCIRCLE start = moving[0];
    pushCircleSet(moving.data(), movingCount, fixed.data(), fixedCount);
    // Clamped to the 16-bit range before the cast, so a large shift cannot wrap round.
    m_lastX = int16_t(std::clamp(truncateToLong(moving[0].x - start.x), -32768, 32767));
    m_lastY = int16_t(std::clamp(truncateToLong(moving[0].y - start.y), -32768, 32767));
}

CPushCircleFuncs& pushCircleFuncs()
{
    static CPushCircleFuncs funcs;
    return funcs;
}

}  // namespace zq
