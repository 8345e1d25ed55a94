#pragma once
// Creation and deletion of game objects: a free record becomes a working object of a type (its
// handlers, the type's defaults, its key, supply and sector grids); deletion is deferred to the
// sweep at the end of the tick, which unlinks flagged records and returns them to their free list.

#include "objects/records/object.h"
#include "objects/world/objectptrs.h"

#include <cstdint>

namespace zq {

class CObjectWorld;

// Handler or value arguments that take the type's.
inline constexpr int32_t kTypeHandler = -1;
inline constexpr int16_t kTypeValue = -1;

// Creates an object of the type for the party at (x, y): null when the pool is full or the
// arguments are refused. The new object is also the tail of the used list.
_OBJECT* createObject(CObjectWorld& world, int16_t party, int16_t type, int16_t x, int16_t y,
                      int32_t process, int32_t draw, int16_t anchorX, int16_t anchorY, int16_t footprint,
                      _OBJECTPTRS* used, _OBJECTPTRS* free);
// The same in the main pool with every value from the type.
_OBJECT* createMainObject(CObjectWorld& world, int16_t party, int16_t type, int16_t x, int16_t y);

// Unlinks the record of the number from everything and returns it to the free list; nothing
// when the number is not on the used list.
void deleteObject(CObjectWorld& world, int16_t number, _OBJECTPTRS* used, _OBJECTPTRS* free);
// Deletes every removal-flagged member of the used list, by session role.
void sweepDeletedObjects(CObjectWorld& world, _OBJECTPTRS* used, _OBJECTPTRS* free);

// Re-reads the type-derived words after the item database was reloaded.
void reloadTypeDefaults(_OBJECT* object);
// Turns the object into a neutral one of its type.
void neutralizeObject(_OBJECT* object);
// Single-word reloads of the anchor offset and of the footprint words.
void reloadAnchorOffset(_OBJECT* object);
void reloadFootprint(_OBJECT* object);

// The object's maximum energy: the record's word for class-1 types, else type column 1.
uint16_t getObjectMaxEnergy(const _OBJECT& object);

}  // namespace zq
