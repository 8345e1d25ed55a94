#pragma once
// Level-wide helpers of the shell: fading the game's sounds out when a game is left, and putting
// the level's view state back at the end of a level's set-up.

namespace zq {

// Fades streamed sound 0 out, stops streams 1 and 2, lets a playing stream 4 stop at volume 100,
// sets the fader factors to 1 and fades music, voices and effects back to their volumes (the
// peers are told).
void FadeOutGameSounds();

// The video panel back to its start layout.
void ResetLevelGlobals();

}  // namespace zq
