#pragma once
// The entry actions of the game states: the menu gives the mouse to the GUI, the game to the
// in-game handlers. A dedicated server changes no mouse handler.

#include <cstdint>

namespace zq {

inline constexpr int16_t kMenuDragThreshold = 2;

void EnterGameState(int16_t state);
void SetMenuMouseHandlers();
void SetInGameMouseHandlers();

}  // namespace zq
