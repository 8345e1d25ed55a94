#pragma once
// Per-type tables: one entry per item-database row, sized when the item database is loaded and
// rebuilt only when a reload changes the number of rows. Entries that the level loading fills
// (named points, sprite lists) start empty.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "zqgen_lib/itemdb/objecthandles.h"
#include "zqgen_lib/resources/resstring.h"

namespace zq {

class CMeshes;
class CPureGfxList;
class CTileGroup;

inline constexpr int32_t kTypeTileGroupCount = 3;
inline constexpr int32_t kTypeNamedPointTables = 6;

using TypeTileGroups = std::array<CTileGroup*, kTypeTileGroupCount>;

struct TypeTables {
    // Up to three tile groups per type (null: the type names none).
    std::vector<std::unique_ptr<TypeTileGroups>> tileGroups;
    // "Complex_" plus the type's group name, for types that have one.
    std::vector<std::unique_ptr<CResString>> complexNames;
    // The named points of the type, six mesh lists per type.
    std::array<std::vector<CMeshes*>, kTypeNamedPointTables> namedPoints;
    // The sprite lists of the type (the lists live in the graphics resource list).
    std::vector<std::unique_ptr<std::vector<CPureGfxList*>>> spriteLists;
    // Number of rows at the last rebuild.
    int32_t rows = 0;
};

extern TypeTables g_typeTables;

// The loaded meshes of the types (item-database column 170 holds their handles) and the texture
// references of those meshes (column 184).
extern CObjectHandles<CMeshes> g_typeMeshes;
extern CObjectHandles<CResString> g_typeTextures;

}  // namespace zq
