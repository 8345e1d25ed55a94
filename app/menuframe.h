#pragma once
// The menu frame: what runs each frame while the game state is the menu. With a graphics device it
// records the frame into the engine's pipe (scene, full-screen viewport, the black loading screen
// while no menu is there yet), replays it and presents it; without one it waits 20 ms.

#include <cstdint>

namespace zq {

// The wait of a frame without a graphics device.
inline constexpr uint32_t kNoDeviceFrameMs = 20;
// The shortest frame: the present waits for the display's refresh where it can; where it cannot
// (no vertical sync, an off-screen driver), the frame waits out the rest of this.
inline constexpr uint32_t kMinFrameMs = 4;

void MenuFrame(bool processNetwork);

// Draws one frame of the menu screen through the graphics engine and presents it; false without
// a graphics device.
bool DrawMenuScreen();

}  // namespace zq
