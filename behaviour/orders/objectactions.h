#pragma once
// The unit and party actions that the shell's key and game-control commands start. The item test
// answers from the party's item states and the input modes are kept per party; the unit actions
// (pause, race slots, view centring, deconstruction, mode sets, hotkey actions) are not part of
// this build yet: they are logged and do nothing else.

#include "behaviour/squads/squads.h"
#include "objects/records/object.h"

#include <cstdint>

namespace zq {

// Pauses or resumes the game (a client asks the host).
void do_game_pause(bool pause);
// Selects the next own object of the type the local party's race binds to the key (601 … 606).
void selectRaceSlotObject(int16_t keyCode);
// Centres the view on the first selected object and clamps it to the map.
void centerViewOnSelection();
void do_obj_deconstruct(_OBJECT* object);
// Queues the seven commands that switch the object's mode set.
void do_obj_queueModeSetSwitch(int32_t modeSet, _OBJECT* object);
bool isTypeItemEnabled(int32_t type, int16_t party);
void setPartyInputMode(int16_t party, int32_t mode);
int32_t partyInputMode(int16_t party);
// Runs the object's hotkey action; false when it has none.
bool runObjectHotkeyAction(_OBJECT* object);

}  // namespace zq
