// Level start, restart, load and save: logged until levels are part of the build.
#include "map/levelcalls.h"

#include "zqgen_lib/dbglog.h"

namespace zq {

MapPixelSize g_mapPixelSize;

void sm_startMap(const char* levelFile, const char* mapName, int16_t party)
{
    dbgLog("(call) sm_startMap '%s' '%s' %d\n", levelFile, mapName, int(party));
}

void sm_restartMap(int32_t value)
{
    dbgLog("(call) sm_restartMap %d\n", int(value));
}

void sm_loadGame(const char* saveFile)
{
    dbgLog("(call) sm_loadGame '%s'\n", saveFile);
}

void sm_saveGame(const char* saveFile, const char* description)
{
    dbgLog("(call) sm_saveGame '%s' '%s'\n", saveFile, description);
}

}  // namespace zq
