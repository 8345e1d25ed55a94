// The game-time readings: advancing, setting, lending and restoring the game time, and the frame
// time.

#include "zqgen_lib/time/gametime.h"

namespace zq {

namespace {

// Keeps one process-wide game clock: the current time, the time before the last frame and that
// frame's length. advanceGameTime moves all three, while a loan replaces only the last two and
// leaves getGameTime unchanged. Nested loans have to be restored in reverse order, each with the
// value its lendGameTime call returned.
struct GameTime {
    int32_t now = 0;
    int32_t before = 0;
    int32_t frameMs = 0;
};

GameTime g_gameTime;

}  // namespace

void advanceGameTime(int32_t frameMs)
{
    g_gameTime.before = g_gameTime.now;
    g_gameTime.frameMs = frameMs;
    // Unsigned addition lets the clock wrap, where signed overflow would be undefined.
    g_gameTime.now = static_cast<int32_t>(static_cast<uint32_t>(g_gameTime.now) + static_cast<uint32_t>(frameMs));
}

void setGameTime(int32_t gameTimeMs)
{
    g_gameTime = {gameTimeMs, gameTimeMs, 0};
}

int32_t getGameTime()
{
    return g_gameTime.now;
}

int32_t getGameTimeBefore()
{
    return g_gameTime.before;
}

int32_t getGameTimeElapsed()
{
    return g_gameTime.frameMs;
}

GameTimeLoan lendGameTime(int32_t before, int32_t elapsedMs)
{
    const GameTimeLoan replaced{g_gameTime.before, g_gameTime.frameMs};
    g_gameTime.before = before;
    g_gameTime.frameMs = elapsedMs;
    return replaced;
}

void restoreGameTime(const GameTimeLoan& loan)
{
    g_gameTime.before = loan.before;
    g_gameTime.frameMs = loan.frameMs;
}

int32_t getFrameTimeHundredths()
{
    return getFrameTimeHundredths(g_gameTime.frameMs, g_gameTime.before);
}

int32_t getFrameTimeHundredths(int32_t frameMs, int32_t gameTimeBefore)
{
    const int32_t phase = gameTimeBefore % 100;
    // A 30 ms frame needs a phase of at least 71: from 80 it crosses 100 and counts, from 70 it
    // ends exactly on 100, which the next frame counts through phase 0.
    const bool passesMark = phase == 0 || phase >= 101 - frameMs;
    return frameMs / 100 + (passesMark ? 1 : 0);
}

}  // namespace zq
