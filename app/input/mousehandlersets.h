#pragma once
// The entry actions of the game states: the menu gives the mouse to the GUI, the game to the
// in-game handlers (or to the scripts' pick queries while one is active). A dedicated server
// changes no mouse handler.

#include <cstdint>

namespace zq {

inline constexpr int16_t kMenuDragThreshold = 2;

void EnterGameState(int16_t state);
void SetMenuMouseHandlers();
void SetInGameMouseHandlers();

// While a script's pick query is active it takes the mouse: the in-game frame hands it the map
// point under the cursor every frame, and left clicks confirm its points instead of commanding.
void RoutePickMouseMove();
// The game's left press and release: to the in-game handlers, or while a query is active to the
// queries (a release is a click at the cursor's map point; a press does nothing).
void OnIgLeftDownOrPick(int32_t x, int32_t y);
void OnIgLeftUpOrPick(int32_t x, int32_t y);

}  // namespace zq
