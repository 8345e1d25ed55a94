#pragma once
// What the object store knows of an object's looks: its sprite-effect state (a flag word and ten
// counter words kept in the record, stepped once per tick), the attachment points of its type
// (gfx points turned about the type's pivot by a direction, in map coordinates) and the smoke a
// damaged object gives off at its type's smoke points.
//
// The points belong to the graphics of the types, which the application loads; it installs a
// lookup at start-up. Without one every type has no points: gfx points fall back to the object's
// map point and nothing smokes.

#include "gfx/gameengine/objectgfxeffect.h"
#include "gfx/meshes/mesh.h"
#include "objects/records/object.h"

#include <cstddef>
#include <cstdint>

namespace zq {

// The sprite-effect state in the record: the flag word, then the ten counter words.
inline constexpr size_t kGfxEffectFlagsView = 1088;  // u32
inline constexpr size_t kGfxEffectWordsView = 1092;  // 10 x u32

// The object's sprite-effect state; its phase is the object's position y.
ObjectGfxEffect objectGfxEffect(const _OBJECT& object);
void storeObjectGfxEffect(_OBJECT& object, const ObjectGfxEffect& effect);
// Advances the counters of the object's set effect bits by frameMs.
void stepObjectGfxEffect(_OBJECT& object, int32_t frameMs);

// The point sets of a type, in the order the type graphics load them.
enum class TypePointSet : int32_t {
    Pivot = 0,         // the first point is the pivot the others turn about
    Hit = 1,
    Smoke = 2,
    Gfx = 3,           // the gfx points of the base sprite list
    GfxAlternate = 4,  // of the alternate sprite list
    Emitter = 5,
};

// Points as records of six floats: x, y, z in tenths of map units, then three unused values.
struct TypePoints {
    const MeshVertex* points = nullptr;
    int32_t count = 0;
    bool empty() const { return count <= 0 || !points; }
};
using TypePointLookup = TypePoints (*)(int16_t type, TypePointSet set);

// Installs the lookup (null: no type has points).
void setTypePointLookup(TypePointLookup lookup);
TypePoints typePoints(int16_t type, TypePointSet set);

// The gfx points of the object's sprite list: operating mode 0 the base list, 1 the alternate
// list (the base list when the type has none); other modes have none.
TypePoints objectGfxPoints(const _OBJECT& object);
// Point (gfx point index modulo the count) turned about the pivot by the direction (one of 32,
// negative values wrap); false and the zero point without gfx points.
bool objectGfxPoint(MeshPoint3D& out, const _OBJECT& object, int32_t direction);
// Map x and y of a gfx point: point -1 is the gfx point index, direction -1 the drive direction
// when the aim turn period is -1, else the aim direction. The object's map point without points.
float gfxPointMapX(int32_t point, int32_t direction, const _OBJECT& object);
float gfxPointMapY(int32_t point, int32_t direction, const _OBJECT& object);
// Height of the same point above the object's ground, in map units; 0 without gfx points.
float gfxPointHeight(int32_t point, int32_t direction, const _OBJECT& object);
// A gfx point (point -1 the gfx point index) turned with the object's facing as shots aim at it
// and test their hits against it: x in map units, y doubled (the ground under the point), and the
// point's height above the object's ground. The object's map point at height 0 without points.
struct GfxAimPoint {
    float x = 0.0f;
    float y2 = 0.0f;
    float height = 0.0f;
};
GfxAimPoint gfxAimPoint(int32_t point, const _OBJECT& object);
// y of the current gfx point less the pivot's y, in map units; 0 without gfx points.
float gfxPointOffset(const _OBJECT& object);
// The gfx point index becomes the burst shot index modulo the number of gfx points.
void selectGfxPoint(_OBJECT& object);

// The smoke of a damaged object the local party sees: below two thirds of its maximum energy
// every 125 ms, below a third every 50 ms (less a random part), one effect at each smoke point of
// its type turned to the direction. Only looks: drawn from the visual generator, never mirrored.
void emitObjectEffects(_OBJECT* object, int16_t direction);

// Effect code and parameter layout of a smoke puff.
inline constexpr uint16_t kOtaoSmoke = 0x8007;

}  // namespace zq
