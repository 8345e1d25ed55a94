#pragma once
// The game clock's pause state, read by the main loop and the frames, and the cursor clip that
// goes with the game's activity.

#include <cstdint>

namespace zq {

// Set while the game is paused.
extern uint8_t g_gamePaused;
// A request to run one frame of a paused game; the game tick clears it once it has stepped.
extern bool g_singleStepRequest;

// True: the game window's client area, in screen coordinates, becomes the cursor clip; false: the
// cursor is free. Nothing happens without a game window.
void clipCursorToWindow(bool clip);

}  // namespace zq
