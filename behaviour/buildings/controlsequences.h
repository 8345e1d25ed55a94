#pragma once
// Named control sequences of a building's tile group ("c_insert", "c_killbaseground", ...), run at
// the building's place, and the tile-group steps of the building update: the removal animation,
// the running tile command's clearing and the channel pieces. First form: no sequence runs, the
// result is 0, the removal finishes at once and no piece is placed.

#include "objects/records/object.h"

#include <cstdint>

namespace zq {

int32_t do_obj_getControlPoint(const char* name, _OBJECT* object, int16_t typeEntry, int16_t groupIndex);
// The same with the object's own type entry.
int32_t do_obj_placeControls(_OBJECT* object, const char* name);
// One step of the building's "c_destroy" sequence (state 110); leaves state 110 when it finishes.
void do_tg_animateRemoval(_OBJECT* object, int16_t typeEntry, int16_t groupIndex);
// Clears the tile group the running tile command names at the object's cell (null: the command's).
void do_tg_applyCommandTile(const char* name, _OBJECT* object, int32_t index);
// Updates the map pieces of the object's three animation channels.
void do_tg_placeChannelFrames(_OBJECT* object);

}  // namespace zq
