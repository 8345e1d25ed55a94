// The sprite-effect state of an object, the gfx points of its type and the smoke of damaged objects.
#include "objects/drawing/objectgfx.h"

#include "behaviour/combat/energy.h"
#include "behaviour/effects/effectspawner.h"
#include "objects/records/objext.h"
#include "zqgen_lib/geometry/direction32.h"
#include "zqgen_lib/random/random.h"
#include "zqgen_lib/time/gametime.h"

#include <algorithm>

namespace zq {

namespace {

// Places a type's attachment points in map coordinates, keeps an object's sprite-effect counters
// in its record, and emits smoke for damaged objects. Point requests take their set from
// typePoints, which asks the installed lookup; gfxPointAt then wraps the index and turns the point
// about the type's pivot, and the pointMap functions turn the result into map units. The lookup is
// the one piece of state shared here, so until setTypePointLookup has run the point functions give
// their fallbacks. The smoke uses the same turning, and a time accumulator in the object carries
// over from call to call.
constexpr float kTenths = 10.0f;
constexpr float kHeightScale = 1.176f;
constexpr int32_t kSmokePeriodLow = 50;    // below a third of the maximum energy
constexpr int32_t kSmokePeriodHalf = 125;  // below two thirds
constexpr int32_t kSmokeJitter = 20;
constexpr int32_t kSmokeSpread = 20;
constexpr int32_t kSmokeShadeBase = 70;
constexpr int32_t kSmokeShadeRange = 30;
constexpr int32_t kSmokeKind = 3;

// A plain function pointer with no owner; while it is null, typePoints answers empty sets.
TypePointLookup g_lookup = nullptr;

MeshPoint3D pointOf(const MeshVertex& v)
{
    return {v.x, v.y, v.z};
}

// The type's pivot; the origin when the type has none.
MeshPoint3D pivotOf(int16_t type)
{
    const TypePoints pivot = typePoints(type, TypePointSet::Pivot);
    return pivot.empty() ? MeshPoint3D{} : pointOf(pivot.points[0]);
}

// The point turned about the type's pivot by one of 32 directions (negative values wrap).
MeshPoint3D turned(const MeshVertex& v, int16_t type, int32_t direction)
{
    MeshPoint3D point = pointOf(v);
    const MeshPoint3D pivot = pivotOf(type);
    // The direction is expanded to a vector and then measured as an angle, whose fraction is cut
    // off before the turn.
    const float angle = CDirection32::vectorToAngle(CDirection32::dirX32(direction), CDirection32::dirY32(direction));
    rotatePoint2D(int32_t(angle), &pivot, point);
    return point;
}

int32_t defaultDirection(const _OBJECT& object)
{
    // A turn period of exactly -1 marks an object whose points follow the drive direction; 0 and
    // other values use the aim direction.
    return object.sAimTurnPeriod == -1 ? object.sDriveDirection : object.sAimDirection;
}

// Point `index` (modulo the count) of the object's gfx points, turned by the direction.
bool gfxPointAt(MeshPoint3D& out, const _OBJECT& object, int32_t index, int32_t direction)
{
    const TypePoints points = objectGfxPoints(object);
    if (points.empty()) {
        out = {};
        return false;
    }
    // Adding the count before the second modulo keeps negative indices in range: with 4 points,
    // index -1 gives (-1 + 4) % 4 = 3 and index 5 gives 1. The empty check above has already ruled
    // out a count of zero.
    const int32_t at = ((index % points.count) + points.count) % points.count;
    out = turned(points.points[at], object.sGroup, direction);
    return true;
}

// Point -1 is the gfx point index, direction -1 the drive direction when the aim turn period is
// -1, else the aim direction.
bool chosenGfxPoint(MeshPoint3D& out, const _OBJECT& object, int32_t point, int32_t direction)
{
    // Since -1 is replaced here, a caller cannot reach the last point or the direction before 0 by
    // passing -1.
    return gfxPointAt(out, object, point == -1 ? object.sFirePointIndex : point,
                      direction == -1 ? defaultDirection(object) : direction);
}

float pointMapX(const _OBJECT& object, const MeshPoint3D& point)
{
    return objectMapX(object) + point.x / kTenths;
}

float pointMapY(const _OBJECT& object, const MeshPoint3D& point)
{
    // Height and depth both move a point up the screen, depth at half size. For y = 100 and z =
    // 117.6 the sum is 100 + 50, so the point lies 15 map units above the object's map y.
    return objectMapY(object) - (point.z / kHeightScale + point.y * 0.5f) / kTenths;
}

// 0 below a third of the maximum energy, 1 below two thirds, 2 from there up (also when the
// maximum is too small to have thirds).
int32_t damageLevel(const _OBJECT& object)
{
    // Integer division sets the limits: a maximum of 100 gives a third of 33, so energy 32 is
    // level 0, 33 to 65 is level 1, and 66 or more is level 2. A maximum of 2 gives a third of 0,
    // which would divide by zero below.
    const int32_t third = do_obj_getMaxEnergy(&object) / 3;
    if (third <= 0)
        return 2;
    return std::min(int32_t(object.sEnergy) / third, 2);
}

}  // namespace

ObjectGfxEffect objectGfxEffect(const _OBJECT& object)
{
    ObjectGfxEffect effect;
    effect.flags = readRecordView<uint32_t>(object, kGfxEffectFlagsView);
    for (int32_t i = 0; i < ObjectGfxEffect::kWords; ++i)
        effect.words[i] = readRecordView<uint32_t>(object, kGfxEffectWordsView + sizeof(uint32_t) * size_t(i));
    // The phase is a copy of the position for the effect's use. storeObjectGfxEffect does not
    // write it back, so reading and storing the state leaves the object where it is.
    effect.phase = object.fSubY;
    return effect;
}

void storeObjectGfxEffect(_OBJECT& object, const ObjectGfxEffect& effect)
{
    writeRecordView(object, kGfxEffectFlagsView, effect.flags);
    for (int32_t i = 0; i < ObjectGfxEffect::kWords; ++i)
        writeRecordView(object, kGfxEffectWordsView + sizeof(uint32_t) * size_t(i), effect.words[i]);
}

void stepObjectGfxEffect(_OBJECT& object, int32_t frameMs)
{
    // Objects without effect bits skip the copying of the words. The time check also protects the
    // cast below, where -1 would become 4294967295 ms.
    if (readRecordView<uint32_t>(object, kGfxEffectFlagsView) == 0 || frameMs <= 0)
        return;
    ObjectGfxEffect effect = objectGfxEffect(object);
    updateObjectGfxEffect(effect, uint32_t(frameMs));
    storeObjectGfxEffect(object, effect);
}

void setTypePointLookup(TypePointLookup lookup)
{
    g_lookup = lookup;
}

TypePoints typePoints(int16_t type, TypePointSet set)
{
    return g_lookup ? g_lookup(type, set) : TypePoints{};
}

TypePoints objectGfxPoints(const _OBJECT& object)
{
    // The display state is the operating mode: the alternate form has its own sprite list.
    const int16_t state = object.sOperatingMode;
    if (state == 0)
        return typePoints(object.sGroup, TypePointSet::Gfx);
    if (state != 1)
        return {};
    // An empty alternate set falls back to the base list, so a type needs its own alternate points
    // just where they differ.
    const TypePoints alternate = typePoints(object.sGroup, TypePointSet::GfxAlternate);
    return alternate.empty() ? typePoints(object.sGroup, TypePointSet::Gfx) : alternate;
}

bool objectGfxPoint(MeshPoint3D& out, const _OBJECT& object, int32_t direction)
{
    // The direction goes through unchanged: here -1 is a real direction that wraps, not the
    // request for the default that the gfxPointMap functions take it for.
    return gfxPointAt(out, object, object.sFirePointIndex, direction);
}

float gfxPointMapX(int32_t point, int32_t direction, const _OBJECT& object)
{
    MeshPoint3D p;
    return chosenGfxPoint(p, object, point, direction) ? pointMapX(object, p) : objectMapX(object);
}

float gfxPointMapY(int32_t point, int32_t direction, const _OBJECT& object)
{
    MeshPoint3D p;
    return chosenGfxPoint(p, object, point, direction) ? pointMapY(object, p) : objectMapY(object);
}

float gfxPointHeight(int32_t point, int32_t direction, const _OBJECT& object)
{
    MeshPoint3D p;
    return chosenGfxPoint(p, object, point, direction) ? p.z / kTenths : 0.0f;
}

GfxAimPoint gfxAimPoint(int32_t point, const _OBJECT& object)
{
    MeshPoint3D p;
    if (!chosenGfxPoint(p, object, point, -1))
        return {objectMapX(object), 2.0f * objectMapY(object), 0.0f};
    // Unlike pointMapY, the height stays out of y and is returned on its own. With map y 50, point
    // y 40 and z 23, y2 is 2 * (50 - 2) = 96 and the height is 2.3.
    return {pointMapX(object, p), 2.0f * (objectMapY(object) - p.y * 0.5f / kTenths), p.z / kTenths};
}

// Measures the points as stored, without turning them, so the result does not depend on the
// object's direction. A point y of 70 and a pivot y of 20 give 5 map units.
float gfxPointOffset(const _OBJECT& object)
{
    const TypePoints points = objectGfxPoints(object);
    if (points.empty())
        return 0.0f;
    const int32_t at = ((object.sFirePointIndex % points.count) + points.count) % points.count;
    float offset = points.points[at].y / kTenths;
    const TypePoints pivot = typePoints(object.sGroup, TypePointSet::Pivot);
    if (!pivot.empty())
        offset -= pivot.points[0].y / kTenths;
    return offset;
}

void selectGfxPoint(_OBJECT& object)
{
    const TypePoints points = objectGfxPoints(object);
    // A count of 1 for types without points avoids a modulo by zero and sets the index to 0. With
    // two points, burst shots 0, 1, 2, 3 use points 0, 1, 0, 1.
    const int32_t count = points.empty() ? 1 : points.count;
    object.sFirePointIndex = int16_t(((object.sBurstShotIndex % count) + count) % count);
}

void emitObjectEffects(_OBJECT* object, int16_t direction)
{
    if (!object || object->bDestroyed || !isVisibleForLocalParty(object))
        return;
    const int32_t level = damageLevel(*object);
    if (level >= 2)
        return;
    // Drawn before the check for smoke points, so a damaged visible object advances the visual
    // generator even when its type cannot smoke.
    const int32_t jitter = visualRandom().next() % kSmokeJitter;
    const TypePoints smoke = typePoints(object->sGroup, TypePointSet::Smoke);
    if (smoke.empty())
        return;
    // The jitter shortens the wait: at level 0 a jitter of 15 gives 35 ms. The lower bound of 1
    // keeps the modulo below from dividing by zero.
    const int32_t period = std::max(1, (level == 0 ? kSmokePeriodLow : kSmokePeriodHalf) - jitter);
    object->lSmokeAccumulator += getGameTimeElapsed();
    if (object->lSmokeAccumulator < period)
        return;
    // The remainder is kept for the next call, but a long frame still gives one round of puffs: 80
    // ms against a period of 35 emits once and leaves 10.
    object->lSmokeAccumulator %= period;
    // Raises the puffs up the screen by the object's height, scaled like the heights of the
    // points.
    const float lift = float(object->sHeight - 1) / kHeightScale;
    for (int32_t i = 0; i < smoke.count; ++i) {
        const MeshPoint3D point = turned(smoke.points[i], object->sGroup, direction);
        // The value is dropped, but the draw still moves the generator on; without it the later
        // visual random numbers would change.
        visualRandom().next();
        const int32_t r1 = visualRandom().next();
        const int32_t r2 = visualRandom().next();
        const int32_t r3 = visualRandom().next();
        const auto x = int32_t(pointMapX(*object, point) + float(r3 % kSmokeSpread - kSmokeSpread / 2));
        const auto y = int32_t(pointMapY(*object, point) + float(r2 % kSmokeSpread - kSmokeSpread / 2) - lift);
        // Smoke is only a look of this machine: it is never sent to peers.
        const LocalOtaoScope local;
        // The parameter packs the shade above bit 16 and the kind below it: a shade of 80 gives 80
        // * 65536 + 3 = 5242883.
        addOtao(int16_t(x), int16_t(y), kOtaoSmoke, ((kSmokeShadeBase + r1 % kSmokeShadeRange) << 16) | kSmokeKind);
    }
}

}  // namespace zq
