#pragma once
// The set-up step that follows the graphics engine's start in a player's game.

namespace zq {

// Slides the in-game video panel out of the screen (both slide positions at the screen width) and,
// in full-screen mode, keeps the cursor inside the game window.
void FinishDisplaySetup();

}  // namespace zq
