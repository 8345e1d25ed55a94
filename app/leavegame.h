#pragma once
// Leaving a game and returning to the menu, as the game-control commands call them. The game
// teardown is not part of this build yet: leaving only logs its call.

namespace zq {

void LeaveGame();
// Game state 10 with the menu's entry actions.
void ReturnToMenuState();

}  // namespace zq
