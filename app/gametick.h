#pragma once
// The game clock's pause state, read by the main loop and the frames.

#include <cstdint>

namespace zq {

// Set while the game is paused.
extern uint8_t g_gamePaused;
// A request to run one frame of a paused game; the game tick clears it once it has stepped.
extern bool g_singleStepRequest;

}  // namespace zq
