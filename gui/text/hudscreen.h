#pragma once
// CHudScreen: where the in-game panels draw: the graphics engine, the screen size and the debug
// draw-flag word the console sets. The game's panels use g_hudScreen, whose size the window set-up
// keeps up to date; tests make their own engine and size and put them in.

#include <cstdint>

namespace zq {

class CGfxEngine;

// Debug draw-flag bit: the content logs draw only outlines of cells and pieces.
inline constexpr uint32_t kDebugDrawCellOutlines = 0x2000;

class CHudScreen {
public:
    // The engine given, else the program's engine.
    CGfxEngine& engine() const;
    int32_t width() const { return screenWidth; }
    int32_t height() const { return screenHeight; }

    CGfxEngine* drawEngine = nullptr;
    int32_t screenWidth = 1024;
    int32_t screenHeight = 768;
    uint32_t debugDrawFlags = 0;
};
extern CHudScreen g_hudScreen;

}  // namespace zq
