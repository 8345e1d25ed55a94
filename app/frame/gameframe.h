#pragma once
// The in-game frame: one call does everything between two presented frames of a running level,
// in a fixed order: the command file, the clock, mouse and network, the bus commands and keys,
// the scripts, the camera, the game tick, sound, the drawing and the frame's game messages. The
// dedicated server runs it always, with its status lines instead of the drawing.

#include <cstdint>
#include <cstddef>
#include <vector>

namespace zq {

class CGfxEngine;

// The frame's timers.
inline constexpr int32_t kAnimationTickMs = 40;
inline constexpr int32_t kViewReportMs = 500;
inline constexpr int32_t kVoiceTickMs = 1000;
inline constexpr int32_t kFogDisplayStepMs = 100;
inline constexpr int32_t kDedicatedRepaintMs = 500;
// The frame's waits.
inline constexpr uint32_t kInactiveFrameSleepMs = 20;
// Key commands that the modifier keys bind: Ctrl and Shift held.
inline constexpr int16_t kCtrlBindingCommand = 662;
inline constexpr int16_t kShiftBindingCommand = 661;
// Held, the group orders keep the squad's formation (Alt by default).
inline constexpr int16_t kKeepFormationBindingCommand = 664;
inline constexpr uint32_t kModifierCtrlBinding = 0x10;
inline constexpr uint32_t kModifierShiftBinding = 0x20;

void GameFrame();
// The drawing step of the frame alone: records, replays and leaves the picture unpresented in the
// back buffer (a test reads it there).
void DrawGameFrame();
// The developer overlays the frame draws over the objects: the object debug overlay, and the
// command queue of the first locked object while its switch is on and Shift is held.
void DrawObjectOverlays(CGfxEngine& gfx);

// What the frame sleeps (a test records the waits instead).
using FrameSleep = void (*)(uint32_t milliseconds);
void SetFrameSleep(FrameSleep sleep);

// Counts of the frame's work (the tests and the status lines read them).
struct GameFrameCounts {
    int32_t frames = 0;
    int32_t ticks = 0;
    int32_t drawn = 0;
};
extern GameFrameCounts g_gameFrameCounts;

// Dedicated server: every 500 ms of real time the status lines are written again (in place on a
// terminal).
void RepaintDedicatedWindow();

// Client only: the local view rectangle to the host.
void SendViewportToHost();

// The animation periods of the frame's game time (g_frameMs): how many of 40 ms ended, which the game
// tick turns into every object's pending command steps (g_animTicks).
void AdvanceAnimationTicks();
// What the frame carries for the simulation from one frame to the next: where the animation
// periods stand and the fog maps' ageing (its game time and step count). A level start sets it
// back, a save keeps it and a load gives it back.
void ResetFrameSimState();
std::vector<int32_t> FrameSimStateValues();
void RestoreFrameSimState(const std::vector<int32_t>& values, std::size_t& at);

// Back to program start: timers, accumulators, counts and a pending end of frame (tests).
void ResetGameFrameState();

}  // namespace zq
