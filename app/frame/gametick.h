#pragma once
// The game clock and its pause state, read by the main loop and the frames, and the cursor clip
// that goes with the game's activity. Each step measures the real milliseconds since the previous
// one on the game's millisecond clock and runs the game time at the speed factor; the clock stands
// still while the game is paused, except for a requested single step. The core game time
// (getGameTime) follows lCurrentTick.

#include <cstdint>

namespace zq {

// Set while the game is paused.
extern uint8_t g_gamePaused;
// A request to run one frame of a paused game; the clock clears it once it has stepped.
extern bool g_singleStepRequest;

// The game speed: game milliseconds per real millisecond.
inline constexpr float kDefaultSpeedFactor = 2.0f;
extern float g_speedFactor;
// A single step runs this many real milliseconds at the speed factor (40 ms at normal speed).
inline constexpr float kSingleStepRealMs = 20.0f;

// The game clock in milliseconds, and its value before the current frame's step.
extern int32_t lCurrentTick;
extern int32_t g_prevTick;
// The length of a game tick: the game's tick counter is the game clock in these steps.
inline constexpr int32_t kGameTickMs = 40;
// A fixed frame step in game milliseconds ("-step:<ms>"); 0: the frames follow the real clock. With
// a step, every frame that is not paused runs exactly that much game time (a single step of a
// paused game too), whatever the real time and the speed factor, and the performance counter (the
// scripts' time slices, the millisecond clock, the network's timers) moves on by the step once per
// frame and stands still within it: a script slice ends when its threads sleep or wait, not when
// the machine is slow. So a run of the same level, seed and inputs takes the same steps on any
// machine.
extern int32_t g_fixedFrameStepMs;
// Sets the step (0: off, the real counter again; 1 to 1000 ms).
void SetFixedFrameStep(int32_t ms);

// The game time of the current frame (0 while paused), its unchanging copy for the movement and
// emitter code, and the real time of the frame.
extern int32_t g_frameMs;
extern int32_t g_frameMsFixed;
extern int32_t g_realFrameMs;

// reset != 0: the clock is set to reset, the frame time to 0 and the measuring starts from now.
// 0: one frame step: real milliseconds since the previous step, the game time from them (paused:
// 0, or one single step), the clock advanced. Answers g_frameMs.
int32_t UpdateGameTicks(int32_t reset = 0);
// Sets the clock (also to 0) and starts measuring afresh from now.
void ResetGameTicks(int32_t tick = 0);

// True: the game window's client area, in screen coordinates, becomes the cursor clip; false: the
// cursor is free. Nothing happens without a game window.
void clipCursorToWindow(bool clip);

}  // namespace zq
