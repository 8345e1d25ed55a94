#pragma once
// The dragged selection rectangle: its start, and its end when the left button is released. A
// running game selects (on the host: locks) the player's own objects in it; a paused game saves
// it as a rectangle screenshot. Also the two helpers the in-game mouse handlers use to clear the
// selection and to select the object under the cursor.

#include "objects/records/object.h"

#include <cstdint>

namespace zq {

class CGfxEngine;

// The add-to-selection binding of the modifier keys (Shift by default).
inline constexpr int16_t kAddToSelectionBinding = 661;
// The select-object mode of a click on the object under the cursor.
inline constexpr int32_t kSelectUnderCursorMode = 2;

struct SelectionDrag {
    // Set when a drag rectangle starts, cleared when it ends.
    bool active = false;
    // The drag's start in map coordinates (view position plus mouse position at the press).
    int32_t startX = 0;
    int32_t startY = 0;
};
extern SelectionDrag g_selectionDrag;

// Records the drag start point from the view and mouse positions (at the left button's press).
void RecordSelectionStart();
// Starts a drag rectangle from the recorded start point.
void BeginSelectionRect();

// Ends a started drag rectangle at the mouse position: a screenshot when paused (taken through
// the engine given, or the program's), else the selection. Nothing without a started rectangle.
void EndSelectionRect();
void EndSelectionRect(CGfxEngine& gfx);

// Clears the lock state; on a client deselects all; unlocks every locked object and frees the
// marker objects.
void DeselectAll();
// A command click with the object under the cursor (null: none): the interface command the
// selection and the object call for runs at the mouse position. Answers its answer.
int16_t CommandClickAtCursor(_OBJECT* object);
// The select-object command for the object at the cursor's map x position, while player input is
// enabled and the GUI does not own the mouse, or while the game is paused.
void SelectObjectUnderCursor(_OBJECT* object);

}  // namespace zq
