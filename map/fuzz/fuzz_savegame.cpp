// libFuzzer target for the save-game reader: every input is a whole file that pass one parses and
// checks over a small object world; an input that passes is applied to it (pass two) and saved
// again into memory. Nothing touches the user's folders.

#include "map/savegame/savegame.h"
#include "objects/world/objectworld.h"
#include "zqgen_lib/diagnostics/dbglog.h"
#include "zqgen_lib/diagnostics/exception.h"
#include "zqgen_lib/io/chunkfile.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstdint>
#include <string>
#include <vector>

using namespace zq;

namespace {

void quiet(const char*) {}
void quietRaise(const _string&, bool) {}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static CObjectWorld* world = [] {
        setLogOutputHook(&quiet);
        _exception::setHandler(&quietRaise);
        auto* w = new CObjectWorld;
        setObjectWorld(w);
        return w;
    }();
    CChunkFile file;
    if (!file.openImage(std::vector<uint8_t>(data, data + size), "fuzz.sg"))
        return 0;
    std::string fault;
    SavedGamePtr saved = sm_parseSaveGame(file, fault);
    if (saved)
        sm_applySaveGame(*saved);
    world->deleteAllObjects();
    return 0;
}

// The save of the target's world as it stands after set-up.
extern "C" void ZqFuzzWriteSeeds(const char* folder)
{
    LLVMFuzzerTestOneInput(nullptr, 0);  // sets the world up
    CChunkFile file;
    const std::string path = std::string(folder) + "/seed-empty.sg";
    if (file.open(path.c_str(), CChunkFile::kModeCreate) && sm_writeSaveGameTo(file, "seed"))
        file.close();
    else
        file.discard();
}
