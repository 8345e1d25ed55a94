// Level start and restart: both run the shell's steps.
#include "map/level/levelcalls.h"

#include "behaviour/events/eventservice.h"
#include "zqgen_lib/diagnostics/dbglog.h"

namespace zq {

MapPixelSize g_mapPixelSize;
MapTileSize g_mapSize;

namespace {

LevelStartSteps g_levelStartSteps = nullptr;
LevelRestartSteps g_levelRestartSteps = nullptr;

}  // namespace

void setLevelStartSteps(LevelStartSteps steps)
{
    g_levelStartSteps = steps;
}

void setLevelRestartSteps(LevelRestartSteps steps)
{
    g_levelRestartSteps = steps;
}

// Without installed steps the start counts as successful.
bool sm_startMap(const char* levelFile, const char* mapName, int16_t party)
{
    dbgLog("sm_startMap '%s' '%s' %d\n", levelFile, mapName, int(party));
    // Both sizes are set before the steps run, so the steps can already read them: 64 tiles of 32
    // pixels make 2048 x 2048 pixels. They stay set when the steps answer false.
    g_mapPixelSize = {kEmptyLevelTiles * kEmptyLevelTilePixels, kEmptyLevelTiles * kEmptyLevelTilePixels};
    g_mapSize = {kEmptyLevelTiles, kEmptyLevelTiles};
    return !g_levelStartSteps || g_levelStartSteps(levelFile, mapName, party);
}

void sm_restartMap(int32_t value)
{
    dbgLog("sm_restartMap %d\n", int(value));
    // Cleared ahead of the steps, so events queued before the restart are gone when they run; this
    // happens even with no steps installed.
    eventService().clearQueue();
    if (g_levelRestartSteps)
        g_levelRestartSteps(value);
}

}  // namespace zq
