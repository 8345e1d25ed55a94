#pragma once
// The Process routine of tile objects (types whose column 115 is 1) and the tile group a tile
// object animates: the group named by its type's column 170, kept as a graphics handle at record
// offset 196 and resolved again after loading. The routine itself does nothing yet.

#include "objects/records/object.h"

namespace zq {

class CTileGroup;

void ProcessTileObject(_OBJECT* object);
// Sets the tile-group handle of a tile object from its type; other objects keep theirs.
void resolveTileObjectGroup(_OBJECT& object);
// The object's tile group; null without one or when it does not resolve.
CTileGroup* tileObjectGroup(const _OBJECT& object);

}  // namespace zq
