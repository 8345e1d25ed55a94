#pragma once
// The main loop: it drains the message queue in three passes (keyboard messages, then mouse
// messages, then the rest), runs one frame by game state and repeats. The passes keep that
// order so that all key presses of a frame reach the window procedure before the mouse messages
// of the same frame, and both before any other message.

#include <chrono>
#include <cstdint>

namespace zq {

// Game states.
inline constexpr int16_t kGameStateMenu = 10;
inline constexpr int16_t kGameStateInGame = 30;

// Bit of the debug flags that slows the loop down to about four frames a second.
inline constexpr uint16_t kDebugFlagSlowLoop = 0x200;
inline constexpr uint32_t kSlowLoopSleepMs = 250;

// The game state; neither menu nor in game until initialisation sets it.
extern int16_t g_gameState;
// Frames run so far (the game-message layer reads it).
extern uint32_t g_frameCounter;
// GetTimeMs when the loop began.
extern uint32_t g_loopStartMs;
// Debug flags that the script console sets.
extern uint16_t g_debugFlags;

// The frames the loop runs: the menu frame (with network processing enabled or not) and the
// in-game frame. Installed by the start-up; an empty slot runs nothing.
struct FrameHandlers {
    void (*menuFrame)(bool networkEnabled) = nullptr;
    void (*gameFrame)() = nullptr;
};
void SetFrameHandlers(const FrameHandlers& handlers);
const FrameHandlers& CurrentFrameHandlers();

// Counts the frame and runs the frame of the role and state.
void RunFrame();

// The three message passes of one loop turn.
void PumpMessages();

// One turn of the loop: the passes, the frame (a single step of a paused game switches run-time
// measuring on around it), and the debug sleep.
void MainLoopStep();

// The frame rate of a player's game: the refresh rate of the display record in use (the
// "refreshrate" line of the video settings, 60 unless set), at most kMaxFrameRate; vertical sync,
// where the driver gives it, holds the frames to the display by itself.
inline constexpr int32_t kDefaultFrameRate = 60;
inline constexpr int32_t kMaxFrameRate = 1000;
int32_t FrameRateCap();

// The pacing of a player's frames: after a frame that ended at `now`, with the frame due at `due`
// (none before the first frame) and frames `period` apart, the loop sleeps until `wakeAt` (no
// sleep when it is not later than now) and the following frame is due at `nextDue`. A loop
// behind by more than a period starts afresh from now instead of racing to catch up.
using PaceClock = std::chrono::steady_clock;
struct FramePace {
    PaceClock::time_point wakeAt;
    PaceClock::time_point nextDue;
};
FramePace PaceFrame(PaceClock::time_point now, PaceClock::time_point due, PaceClock::duration period);

// How long an idle dedicated server waits for a datagram after a frame: until its next game tick
// (the game clock at the speed factor, at most kDedicatedLongestWaitMs), a tick's length at the
// normal speed while no level runs or the game is paused, and kDedicatedStepWaitMs under a fixed
// frame step, whose ticks follow the frames rather than the clock.
inline constexpr uint32_t kDedicatedLongestWaitMs = 100;
inline constexpr uint32_t kDedicatedStepWaitMs = 5;
uint32_t DedicatedServerWaitMs();

// Stores the start time and turns the loop forever; the exit sequence ends the process. After each
// turn the loop sleeps while it has nothing to do: a player's game (menu and game) to its next
// frame time at the frame rate cap, a dedicated server until its next game tick or a datagram. A player's
// game ends when its window is closed; a dedicated server (no window) on SIGINT, SIGTERM or
// SIGHUP.
[[noreturn]] void MainLoop();

// Progress lines during long loads: the line (the format receives the one value; it is cut at
// 2000 characters) goes to the dedicated server's console text, then the game window is
// invalidated and every waiting window message is dispatched, so the window stays alive.
void ProgressPrintInt(int32_t number, const char* format);
void ProgressPrintStr(const char* text, const char* format);

// Where progress lines go (the console text); until set, a dedicated server writes them to the
// terminal and a player's game drops them.
using ConsoleAppendFunc = void (*)(const char* line);
void SetProgressConsole(ConsoleAppendFunc append);

}  // namespace zq
