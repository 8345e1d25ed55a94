#pragma once
// The game clock and its pause state, read by the main loop and the frames, and the cursor clip
// that goes with the game's activity. Until the game tick is part of the build, the clock is plain:
// each step measures the real milliseconds since the previous one and runs the game time at the
// speed factor, standing still while the game is paused.

#include <cstdint>

namespace zq {

// Set while the game is paused.
extern uint8_t g_gamePaused;
// A request to run one frame of a paused game; the game tick clears it once it has stepped.
extern bool g_singleStepRequest;

// The game speed: game milliseconds per real millisecond.
inline constexpr float kDefaultSpeedFactor = 2.0f;
extern float g_speedFactor;
// The game clock in milliseconds.
extern int32_t lCurrentTick;
// The game time of the current frame (0 while paused) and the real time of the frame.
extern int32_t g_frameMs;
extern int32_t g_realFrameMs;

// Measures the frame: real milliseconds since the previous step (GetTimeMs), the game time from
// them, the clock advanced by it.
void UpdateGameTicks();
// Starts measuring afresh from now (the next step measures from here).
void ResetGameTicks();

// True: the game window's client area, in screen coordinates, becomes the cursor clip; false: the
// cursor is free. Nothing happens without a game window.
void clipCursorToWindow(bool clip);

}  // namespace zq
