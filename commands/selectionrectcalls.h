#pragma once
// The selection operations a dragged rectangle and the object under the cursor use: deselect
// all, own objects in a rectangle, the rectangle selection and the command click. Selection is not
// part of this build yet: nothing is collected and actions are logged.

#include "objects/object.h"
#include "zqgen_lib/rect.h"

#include <cstdint>
#include <vector>

namespace zq {

// The host-side lock state of the selection; a new selection clears it.
extern int16_t g_lockState;

// Player input is enabled by the scripts and not blocked.
bool cui_isEnabled();
// Clears the selection marks of every selected object and tells the host.
void cui_deselectAll();
// The local player's objects inside the screen rectangle (corners ordered).
std::vector<_OBJECT*> cui_collectOwnObjectsInRect(const _rect& rect);
// A client's rectangle selection over the screen rectangle.
void cui_onSelectRect(const _rect& rect);
// Gives the selection a destination or target at the clicked place.
void cui_onCommandClick(const _rect& rect);

}  // namespace zq
