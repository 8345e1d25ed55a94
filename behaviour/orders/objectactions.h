#pragma once
// The unit and party actions that the shell's key and game-control commands start. The item test
// answers from the party's item states, deconstruction refunds and destroys, a mode-set switch is
// deferred through the squad-action program and an object's hotkey action is its click handler.
// Pausing, the type hotkeys and view centring live in behaviour/view/viewcontrol.h.

#include "behaviour/squads/squads.h"
#include "behaviour/view/viewcontrol.h"
#include "objects/records/object.h"

#include <cstdint>

namespace zq {

// Pulls a building down: the party gets the price back scaled by how far it was built (settings
// row column 570), then the building loses its energy and dies. Dead, removed or timed buildings
// are left alone; a client asks the host (NETMSG_DECONSTRUCTBUILDING).
void do_obj_deconstruct(_OBJECT* object);
// Queues the seven commands that switch the object's mode set: wait until the set's action is
// possible, carry it out, wait until it is finished (do_squad_queueAction). Nothing for null.
void do_obj_queueModeSetSwitch(int32_t modeSet, _OBJECT* object);
bool isTypeItemEnabled(int32_t type, int16_t party);
// An object's hotkey action is the click handler of its record (a void(object) handler of the
// handler table, as the command-menu items carry); objects without one have none.
bool hasObjectHotkeyAction(const _OBJECT* object);
// Runs the object's hotkey action; false when it has none.
bool runObjectHotkeyAction(_OBJECT* object);

}  // namespace zq
