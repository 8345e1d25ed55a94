#pragma once
// Per-tick processing and per-frame drawing of the object lists: the list runner with its time
// slicing, the once-a-second visibility window, the fog ring and the drawing pass.

#include "objects/world/objectptrs.h"

#include <cstdint>

namespace zq {

class CObjectWorld;

// The fog ring covers the 8192 object numbers every 250 ms of game time: 32.768 steps per ms,
// the elapsed time capped at 1000 ms.
inline constexpr double kFogRingStepsPerMs = 32.768;
inline constexpr int32_t kFogRingElapsedCap = 1000;
// Key binding that shows every info bar while held.
inline constexpr int32_t kBindingShowAllBars = 641;
inline constexpr int32_t kSelectionFadeMs = 2000;

// Whether a second phase falls between the previous and the current game time (the window of
// one game second, taken mod 1000).
bool isInSecondWindow(int32_t previousTime, int32_t currentTime, int32_t phase);

// Runs the object's Process handler once (a tile command's request to the building that owns it).
void runObjectProcessOnce(_OBJECT* object);

// Moves a filed, active object to its current cells of the grids it is filed in.
void refileObject(CObjectWorld& world, _OBJECT* object);
// Runs the Process handlers of the members whose unique id leaves remainder `phase` mod `modulus`;
// each sees the time since its own last turn as the tick's elapsed time.
void processObjectList(CObjectWorld& world, _OBJECTPTRS* list, uint32_t phase, uint32_t modulus);
// Advances the fog ring over the members of the list (the party list) by the tick's elapsed time.
// Answers the number of ring steps taken.
int32_t updateFogRing(CObjectWorld& world, _OBJECTPTRS* list);
// Calls the Draw handlers of the list's members, then, for the draw list and unless this is a
// dedicated server, draws the info bars. Answers the number of objects whose bars were drawn.
int32_t drawObjectList(CObjectWorld& world, _OBJECTPTRS* list, bool mask);
// The drawing pass whose Draw handlers run: 1 while drawObjectList draws with the mask flag (the
// world's objects), 0 while it draws without (the other pools, a dedicated server); -1 outside.
int32_t currentDrawPass();

}  // namespace zq
