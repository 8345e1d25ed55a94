#pragma once
// The graphics of the object types, loaded at level start: each type's sprite lists from its
// sprite pack and its six named-point sets (pivots and damage, smoke, shot and emitter points)
// from its ".g3d" file, registered by name in the graphics and mesh resource lists so that named
// references find them.
//
// Item-database columns read here:
//   160 sprite pack below "gfx\"        162 five values per sprite list, the first its section
//   190 ".g3d" file below "gfx\"        192 scale factor of the named points (0.0 when absent)
//   250 non-zero: the type gets no graphics
// Resource names: the type's group name or, without one, its number, an underscore and the
// section or point-set name ("GROUP_HU_BUILDBOT_BOT_MOVE", "1000_ShotPivot").

#include <array>
#include <cstdint>

namespace zq {

class CG3DFile;
class CMeshes;
class CPureGfxList;
struct TypePoints;
enum class TypePointSet : int32_t;

inline constexpr int16_t kIdbColSpritePack = 160;
inline constexpr int16_t kIdbColSpriteLists = 162;
inline constexpr int16_t kIdbColPointFile = 190;
inline constexpr int16_t kIdbColPointScale = 192;
inline constexpr int16_t kIdbColNoGraphics = 250;
inline constexpr int32_t kSpriteListValues = 5;

// The point sets, in loading order; index i fills g_typeTables.namedPoints[i].
inline constexpr std::array<const char*, 6> kNamedPointSets = {"ShotPivot", "HitPts",      "SmokeDps",
                                                               "ShotDps",   "ShotDps_om1", "emitterDps"};

// Loads the graphics of every type the type-used table does not mark, in row order.
void LoadLevelUnitGfx();
// One type's sprite lists, then its named points (without replace). False when the type has no
// graphics columns, is marked to get none, or a section of its pack cannot be read.
bool LoadTypeGfx(int16_t type);
// The six named-point sets of the type. With replace a registered set is forgotten by every table
// entry and reference, deleted and loaded anew; without, a registered set stays as it is.
void LoadUnitG3D(int16_t type, bool replace);
// Sprite list `index` of the type's loaded lists (the lookup the object drawing installs); null
// when the type has none of that index.
CPureGfxList* TypeSpriteList(int16_t type, int32_t index);
// Empties every type's sprite-list array and point-set entries; the lists and sets stay in the
// resource lists (called before those are freed or purged).
void ForgetUnitGfxTables();
// One set of an open ".g3d" file; the table entry gets the loaded set. With originMeansAbsent a
// set of exactly one point at the origin counts as absent.
void LoadNamedPointSet(CG3DFile& file, int16_t type, const char* groupName, const char* setName, CMeshes*& entry,
                       bool replace, bool originMeansAbsent, float scale);

// The points of the first frame of one of the type's point sets, as the object store looks them
// up (installed at start-up); none while the set is not loaded.
TypePoints TypeNamedPoints(int16_t type, TypePointSet set);
// The offset (tenths of map units) an effect started with a forced frame takes: point `frame` of
// the gfx points of the type's base sprite list; false when the type has no such point (installed
// for the effect starts at start-up).
bool TypeFrameOffset(int16_t type, int32_t frame, float& x, float& y, float& z);

}  // namespace zq
