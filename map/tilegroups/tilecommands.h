#pragma once
// CTileCommands: the commands of tile command scripts ("INSERTGROUP Complex_x/c_ground;WAIT 50;…")
// and the context a building sets before it runs them. What a command does to the level, the
// building grid and the objects goes through ITileCommandHost, which the level installs.

#include <cstdint>

namespace zq {

class CTileGroup;

enum ETileCommand : int32_t {
    TILECMD_EXPLOSION = 0,
    TILECMD_REMOVEGROUP = 1,
    TILECMD_INSERTGROUP = 2,
    TILECMD_INSERTGROUPBUILD = 3,
    TILECMD_FADEOUTGROUP = 4,
    TILECMD_INSERTTHISGROUP = 5,
    TILECMD_ADDOBJECTS = 6,
    TILECMD_INSERTINTOBUILDGRID = 7,
    TILECMD_DELETEFROMBUILDGRID = 8,
    TILECMD_INVERTGROUP = 9,
    TILECMD_INVERTGROUPCUSTOMCOLOR = 10,
    TILECMD_INSERTGROUPCUSTOMCOLOR = 11,
    TILECMD_PARTICLEEXPLOSION = 12,
    TILECMD_FLASH = 13,
    TILECMD_SHOCKWAVE = 14,
    TILECMD_COUNT = 15,
};

// The override effect of the building placement and the "no override" value.
inline constexpr int32_t kTileEffectBuild = 96;
inline constexpr int32_t kTileEffectNone = -1;

struct TileCommandContext {
    int32_t offsetX = 0;  // map pixels
    int32_t offsetY = 0;
    int16_t owner = -1;  // object number of the building
    int32_t colourCode = 0;
};

// One command with its group resolved and its cell position (bounds plus offset, / 32).
struct TileCommandCall {
    ETileCommand command = TILECMD_EXPLOSION;
    CTileGroup* group = nullptr;
    int32_t cellX = 0;
    int32_t cellY = 0;
    int32_t value = 0;
    int32_t overrideEffect = kTileEffectNone;
    int32_t duration = 0;  // FADEOUTGROUP
    const TileCommandContext* context = nullptr;
};

class ITileCommandHost {
public:
    virtual ~ITileCommandHost() = default;
    virtual const TileCommandContext& tileCommandContext() const = 0;
    // Carries out a command that changes something (every id but 0, 12, 13, 14).
    virtual void runTileCommand(const TileCommandCall& call) = 0;
};

class CTileCommands {
public:
    // The id of a command word (ignoring case); -1 for none.
    static int32_t find(const char* word);
    // Runs one command text on the group; false when it names no command or its path is unknown.
    static bool execute(ITileCommandHost& host, CTileGroup& group, const char* command, int32_t value);
};

}  // namespace zq
