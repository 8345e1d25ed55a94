// Fuzz target of the level files a map brings: input [kind][file bytes], kind 0 the level data
// (".lvd"), 1 the tile actions (".act"), 2 the object definitions (".OBD"), 3 a tile set (".tsn",
// cut into a min-tile store as loading does).

#include "map/level/levelfile.h"
#include "map/level/objectdefinitions.h"
#include "map/level/tileactiondata.h"
#include "map/tiles/mintiles.h"
#include "map/tiles/tiles.h"
#include "tools/fuzz/fuzzinput.h"

#include <string>

using namespace zq;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::quietLogs();
    if (size < 1)
        return 0;
    static const char* const kSuffixes[] = {".lvd", ".act", ".OBD", ".tsn"};
    const uint8_t kind = data[0] % 4;
    const std::string path = fuzz::inputFile(data + 1, size - 1, kSuffixes[kind]);
    if (path.empty())
        return 0;
    const std::string level = path.substr(0, path.size() - 4);  // the readers add the extension
    std::string problem;
    switch (kind) {
    case 0: {
        LevelFileInfo info;
        if (readLevelFile(path.c_str(), info, &problem))
            makeTileSetLoadList(info.tileSets);
        break;
    }
    case 1: {
        CTileActionData actions;
        actions.load(level.c_str(), &problem);
        break;
    }
    case 2:
        ReadObjectDefinitions(level.c_str(), kObdReadAll);
        break;
    default: {
        CMinTiles store;
        CTiles tiles;
        tiles.load(path.c_str(), &store, &problem);
        break;
    }
    }
    return 0;
}
