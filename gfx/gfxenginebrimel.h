#pragma once
// The game's graphics engine: the state that the application shell reads and sets before the
// device exists (settings, texture budget, pixel layout). The engine proper fills in the rest.

#include <cstdint>

namespace zq {

class CGfxEngineBrimel {
public:
    // Bit of the attribute word that the settings reader clears.
    static constexpr uint32_t kAttributeBit3 = 0x8;
    static constexpr int32_t kMegabyte = 1024 * 1024;

    // Values that hold before the settings are read.
    static constexpr uint16_t kDefaultShadowMinification = 2;
    static constexpr float kDefaultVidmemUsage = 0.8f;
    static constexpr int32_t kDefaultVidmemMax = 64;

    virtual ~CGfxEngineBrimel() = default;

    // The texture memory the caches may fill: the device's available texture memory capped at
    // vidmemMax megabytes, times vidmemUsage.
    static int64_t textureBudget(int64_t availableBytes);

    // Static attribute word of the engine.
    static uint32_t attributes;
    // Bias added to the texture coordinates of sprite quads.
    static float ftu1Incr;
    static float ftv1Incr;
    static float ftu2Incr;
    static float ftv2Incr;
    // Share of the texture memory the caches may fill, and its cap in megabytes.
    static float vidmemUsage;
    static int32_t vidmemMax;
    // Divisor of the width and height of the shadow images of sprite packs (at least 1).
    static uint16_t shadowMinification;
};

// Folder of the graphics below the game folder ("GFX\" once the settings are read).
extern char g_gfxFolderName[16];

}  // namespace zq
