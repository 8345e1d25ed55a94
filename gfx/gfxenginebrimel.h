#pragma once
// The game's graphics engine: CGfxEngine with the game's settings (texture budget, shadow size of
// sprite packs) and the texture caches it sets up for that budget, and the one engine of the
// running program, g_gfxEngine. The settings reader writes into it before the device exists;
// applying the window mode opens the device and creates the caches.

#include "gfx/gfxengine.h"
#include "gfx/groundtexgrid.h"

#include <cstdint>
#include <memory>

namespace zq {

class CGfxEngineBrimel : public CGfxEngine {
public:
    // Bit of the static attribute word that the settings reader clears.
    static constexpr uint32_t kAttributeBit3 = 0x8;
    static constexpr int32_t kMegabyte = 1024 * 1024;

    // Values that hold before the settings are read.
    static constexpr uint16_t kDefaultShadowMinification = 2;
    static constexpr float kDefaultVidmemUsage = 0.8f;
    static constexpr int32_t kDefaultVidmemMax = 64;

    // Without a device given, the engine runs the game's OpenGL device.
    // Side in pixels of the sprite and the min-tile cache textures.
    static constexpr int16_t kPureGfxTextureSize = 256;
    static constexpr int16_t kMinTileTextureSize = 256;

    explicit CGfxEngineBrimel(std::unique_ptr<zqgapi_common> device = nullptr);
    ~CGfxEngineBrimel() override = default;

    // Opens the device, then fills the texture budget with caches; the device's result.
    int32_t init(void* window, bool fullscreen, int32_t rx, int32_t ry, int32_t fskip, int32_t rrate, bool vsync,
                 int32_t bbdepth, int32_t bbcount) override;
    // Empties and destroys both cache tables, then releases the device.
    int32_t free() override;
    // Creates the sprite and min-tile caches the texture budget allows, after emptying both
    // tables, and writes the division to the debug log.
    void printTextureStats();

    // The texture memory the caches may fill: the device's available texture memory capped at
    // vidmemMax megabytes, times vidmemUsage.
    static int64_t textureBudget(int64_t availableBytes);

    // Recreates the minimap images for a map of the size in pixels at the two scales (minimap
    // pixels per map pixel). The minimap drawing is not here yet: the call is only recorded.
    void minimapCreate(int32_t mapWidth, int32_t mapHeight, float scale, float smallScale);

    // The ground texture grid, made for the screen by init and released by free.
    CGroundTexGrid& groundGrid() { return m_groundGrid; }

    // Share of the texture memory the caches may fill, and its cap in megabytes.
    static float vidmemUsage;
    static int32_t vidmemMax;
    // Divisor of the width and height of the shadow images of sprite packs (at least 1).
    static uint16_t shadowMinification;

private:
    CGroundTexGrid m_groundGrid{*this};
};

// The program's graphics engine. It exists from the start and lives until the process ends (it is
// never destroyed, so nothing of it runs after the log and the message bus are gone); its device
// opens when the window mode is applied (never on a dedicated server) and the exit sequence
// releases it.
extern CGfxEngineBrimel& g_gfxEngine;

// Switches the program engine's overdraw grid off.
void disableMaskBuffer();

// Folder of the graphics below the game folder ("GFX\" once the settings are read).
extern char g_gfxFolderName[16];

}  // namespace zq
