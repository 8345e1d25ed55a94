#pragma once
// The placed objects of a level: creating the live objects from the placed-object table at level
// start (with the repairs done on the way), the links between placed objects, and finding the live
// object of an opsid.

#include "objects/placed/opstable.h"
#include "objects/records/object.h"

#include <cstdint>

namespace zq {

// Views of a tile-group object (type 76): the tile-set table index of its tile group, and the four
// words of its record.
inline constexpr size_t kTileObjectTableIndex = 236;  // i32
inline constexpr size_t kTileObjectWords = 244;       // four i16
// Replacements of the earth resource types (9 .. 12) on levels without the earth-resource tiles.
inline constexpr const char* kEarthResourceTileSet = "earthresource.tsn";

// The object whose key is the opsid; null when none (a stale entry is dropped).
_OBJECT* findObjectByOpsId(int32_t opsId);

// Creates the live object of one record (in the main used list, keyed by the record's opsid);
// null for groups -1, 72 and 81, records not marked for creation and a full pool.
_OBJECT* createFromOpsRecord(_OPSRECORD& record);
// A tile-group object takes from the record of its opsid the tile group of its first parameter
// (resolved and registered), that group's table index and the record's four words.
void setupTileGroupObject(_OBJECT* object);
// The level-start creation: every object goes (shape objects keep their shapes), the records are
// repaired and created in table order, children join their parents' groups, squads start up and
// the shapes come back as new shape objects. Without the earth-resource tile set (kEarthResourceTileSet
// among the level's tile sets) the earth resource types are replaced.
void createOpsObjects(bool usesEarthResources);

}  // namespace zq
