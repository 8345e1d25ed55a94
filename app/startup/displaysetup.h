#pragma once
// Whether a player's game has a display to open its window on, and the set-up step that follows
// the graphics engine's start in a player's game.

namespace zq {

// True when a display is named: an X display (DISPLAY), a Wayland one (WAYLAND_DISPLAY), or a video
// driver chosen with SDL_VIDEODRIVER (dummy and offscreen need no display). A variable counts only
// when it is set and not empty.
bool DisplayNamed();

// Slides the in-game video panel out of the screen (both slide positions at the screen width) and,
// in full-screen mode, keeps the cursor inside the game window.
void FinishDisplaySetup();

}  // namespace zq
