#pragma once
// Which interface command a mouse position or click means for the selection and the object under
// the cursor: chosen by how both stand to the local player, their parties, item-database columns of
// their types and requests to their handlers; then asked for its cursor or run.

#include "commands/input/interfacecommands.h"

#include <cstdint>

namespace zq {

// How the object stands to the local player: 0 no object, 1 own or allied and commandable
// (column 480), 2 own or allied otherwise, or neutral, 3 hostile. useOwner judges by the party
// that created the object.
int16_t getRelationToLocalPlayer(const _OBJECT* object, bool useOwner);
// The command for the first selected object and the target; null when none applies.
InterfaceCommand* selectItif(_OBJECT* first, _OBJECT* target);
// The same for a selection of two or more objects.
InterfaceCommand* selectItifMulti(_OBJECT* first, _OBJECT* target);
// Chooses and runs: the command's answer, or 4 (not allowed) when there is none or it answers 0.
int16_t runItif(_OBJECT* target, int32_t x, int32_t y, int32_t flags);
// The cursor at the mouse position: 4 over a marker, 260 while player input is off, else the
// chosen command's query answer.
int16_t queryItifCursor(_OBJECT* target);
// A command click at the mouse position: the chosen command runs (flags 18 with the left-button
// mouse scheme, else 2). While player input is off and the scripts do not keep the mouse commands,
// nothing runs and the flags are answered.
int16_t executeItifAtMouse(_OBJECT* target);
// A move of a formation squad armed the line drag: its release runs ITIF_NewDestinationLine.
void beginLineDrag();
// A command that waits for the next click arms that wait.
void armClickWait();

}  // namespace zq
