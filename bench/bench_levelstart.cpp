// The level start in single play (compare with "well under a second"): the sample level, and the
// sample ground with 2048 placed units, on a copy of the assembled game folder.
#include <benchmark/benchmark.h>

#include "bench/fixtures/benchgamefolder.h"

#include "app/level/leavegame.h"
#include "app/level/levelstart.h"
#include "app/scripts/startscripts.h"
#include "app/typedata/itemdbloader.h"
#include "app/typedata/unitgfx.h"
#include "bench/fixtures/consolescript.h"
#include "objects/world/objectworld.h"
#include "platform/files/userfolders.h"
#include "tools/objectsource.h"
#include "zqgen_lib/resources/resfinder.h"
#include "zqgen_lib/resources/resptrlist.h"

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

using namespace zq;
namespace fs = std::filesystem;

// A copy of the game folder as the working folder, with the generated level "Levels\many".
class BenchFolder {
public:
    BenchFolder()
    {
        for (const char* ext : {".lvd", ".act", ".ini"})
            fs::copy_file(fs::path("Levels") / (std::string("skirmish1") + ext), fs::path("Levels") / (std::string("many") + ext));
        writeManyObjects();
        LoadItemDb();
        AddStartupIncludeFolders();
        bench::StartConsoleScript();
        InstallLevelStartSteps();
    }
private:
    // 2048 units of the two parties in a grid over the 2048 x 2048 map.
    static void writeManyObjects()
    {
        CObjectDefinitionsWriter writer;
        writer.addGroup(1, "GROUP_HU_BUILDBOT");
        writer.addGroup(2, "GROUP_HU_HAR");
        for (int32_t i = 0; i < kMaxOpsRecords; ++i) {
            _OPSRECORD* record = writer.addRecord();
            record->group = int16_t(1 + i % 2);
            record->party = int16_t(1 + (i / 2) % 2);
            record->x = int16_t(40 + (i % 45) * 44);
            record->y = int16_t(40 + (i / 45) * 42);
            record->opsId = int16_t(i + 1);
            record->flags = kOpsCreateAtStart;
        }
        writer.write("Levels/many.OBD");
    }

    bench::ScratchGameFolder m_folder{"levelstart"};
};

BenchFolder& folder()
{
    static BenchFolder f;
    return f;
}

void startLevel(benchmark::State& state, const char* file)
{
    folder();
    for (auto _ : state) {
        ForgetCurrentMapName();
        StartLevelSteps(file, "bench", 1);
        state.PauseTiming();
        LeaveGame();
        state.ResumeTiming();
    }
}

void BM_StartSampleLevel(benchmark::State& state)
{
    startLevel(state, "Levels\\skirmish1.ini");
}
BENCHMARK(BM_StartSampleLevel)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_StartLevelWith2048PlacedObjects(benchmark::State& state)
{
    startLevel(state, "Levels\\many.ini");
}
BENCHMARK(BM_StartLevelWith2048PlacedObjects)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
