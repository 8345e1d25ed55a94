#pragma once
// The game-time readings of the core library. The application's frame timing advances the game
// time by each frame's game time; core helpers and tests read it here.

#include <cstdint>

namespace zq {

// Advances the game time by one frame of `frameMs` milliseconds.
void advanceGameTime(int32_t frameMs);
// Sets the game time and forgets the last frame (level start, tests).
void setGameTime(int32_t gameTimeMs);

// The game time in milliseconds.
int32_t getGameTime();
// The game time before the last frame's step, and that step in milliseconds.
int32_t getGameTimeBefore();
int32_t getGameTimeElapsed();

// The previous time and elapsed time a processing list lends an object for the length of its turn.
struct GameTimeLoan {
    int32_t before = 0;
    int32_t frameMs = 0;
};
// Makes the clock read `before` and `elapsedMs`; answers what they replaced.
GameTimeLoan lendGameTime(int32_t before, int32_t elapsedMs);
void restoreGameTime(const GameTimeLoan& loan);

// Number of 100 ms marks of game time that the last frame passed: with d the frame time and p the
// game time before the frame's step, d / 100 plus 1 when p mod 100 is 0 or at least 101 - d.
int32_t getFrameTimeHundredths();
int32_t getFrameTimeHundredths(int32_t frameMs, int32_t gameTimeBefore);

}  // namespace zq
