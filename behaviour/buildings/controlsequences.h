#pragma once
// Named control sequences of a building's tile group ("c_insert", "c_delete", "c_destroy", ...):
// the variant "CTYPE_<control code>" of the building's complex holds them under "c_controls" (a
// missing one comes from the tile set's "c_default" group); they run at the building's place
// through the running level's tile commands. Also the tile-group steps of the building update:
// the removal animation, the running tile command's clearing and the channel pieces.

#include "objects/records/object.h"

#include <cstdint>

namespace zq {

// Runs the named sequence of the building of the type (its complex in the tile-set slot
// groupIndex when that slot has it, else in the first that has it) with the building's own
// sub-group centred on its position: 1 when the sequence ran to its end, 0 without the sequence,
// the variant, the building's sub-group or a level (nothing changes then). An empty control code
// becomes "01".
int32_t do_obj_getControlPoint(const char* name, _OBJECT* object, int16_t typeEntry, int16_t groupIndex);
// The same with the object's own type.
int32_t do_obj_placeControls(_OBJECT* object, const char* name);
// One step of the building's "c_destroy" sequence (state 110): the window of the elapsed time
// after the time already spent (lCounter, ms); when it finishes, or without a sequence, the
// building leaves state 110 (state 2) and the host clears lObjAttribs2 bit 29.
void do_tg_animateRemoval(_OBJECT* object, int16_t typeEntry, int16_t groupIndex);
// While a tile command's removal request runs: clears its group (null name), or the named group
// of the tile-set slot index, at the request's cell.
void do_tg_applyCommandTile(const char* name, _OBJECT* object, int32_t index);
// Moves the map pieces of the object's three channels from the placed frame to the current one
// where a channel runs or its frame changed.
void do_tg_placeChannelFrames(_OBJECT* object);

}  // namespace zq
