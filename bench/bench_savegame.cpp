// Saving and loading a game of a full main pool (8192 units in squads of four sharing member
// lists, command lists with texts, paths, nine parties with fog maps, sector grids, triggers and
// game events) with the budget "well under a second": written to memory (tmpfs) and to disk, read
// from memory (pass one alone, and both passes) and from disk. The file size is reported as a
// counter.

#include <benchmark/benchmark.h>

#include "behaviour/party/party.h"
#include "bench/fixtures/benchclock.h"
#include "map/level/levelcalls.h"
#include "map/missions/triggers.h"
#include "map/savegame/savegame.h"
#include "objects/interface/gameevents.h"
#include "objects/motion/pathfollowing.h"
#include "objects/orders/commandlists.h"
#include "objects/world/objectptrs.h"
#include "objects/world/objectworld.h"
#include "platform/files/userfolders.h"
#include "platform/process/heapretention.h"
#include "zqgen_lib/diagnostics/dbglog.h"
#include "zqgen_lib/io/chunkfile.h"

#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using namespace zq;
namespace fs = std::filesystem;

constexpr int32_t kMap = 8192;

void quiet(const char*) {}

void buildWorld(CObjectWorld& world)
{
    world.setUpPools();
    world.createSectorGrids(kMap, kMap);
    g_mapPixelSize = {kMap, kMap};
    std::vector<_OBJECT*> all;
    for (int32_t i = 0; i < kObjectNumbers; ++i) {
        _OBJECT* o = world.allocObject(int16_t(1 + i % 8), 1, int16_t(i % 8000), int16_t(i / 2), 0, 0, &world.mainUsed,
                                       &world.mainFree);
        o->fSubX = float(i % 8000);
        o->fSubY = float(i / 2);
        o->sOpsId = 70000 + i;
        world.opsIds.insert(o->sOpsId, o);
        sectorsInsertObject(world.psectors[size_t(o->sParty)], o);
        all.push_back(o);
    }
    for (size_t i = 0; i + 4 <= all.size(); i += 4) {
        _OBJECTPTRS* squad = createObjectPtrs(true, kObjectPtrsLeaveOnKill);
        for (size_t m = i; m < i + 4; ++m) {
            addToObjectPtrs(all[m], squad);
            all[m]->hSquad = objectPtrsHandle(squad);
        }
        if (i % 8 == 0) {
            const uint32_t cmd = newGroupCmd(int16_t(GROUPCMD_GO), int32_t(i), 10);
            groupCmdOf(cmd)->hTexts[0] = world.cmdTexts.add(std::make_unique<std::string>("go " + std::to_string(i)));
            appendCmdToList(all[i], cmd);
        }
    }
    for (size_t i = 0; i < all.size(); i += 7) {
        auto points = std::make_unique<PathPointArray>();
        auto lengths = std::make_unique<PathSegmentArray>();
        for (int32_t k = 0; k < 8; ++k) {
            points->push_back({float(i + k), float(k)});
            lengths->push_back({float(k), 0, 0});
        }
        all[i]->sPathCount = 8;
        all[i]->hPathPoints = pathPointStore().add(std::move(points));
        all[i]->hPathLengths = pathSegmentStore().add(std::move(lengths));
    }
    for (int32_t p = 1; p < kPartyRecordCount; ++p) {
        g_parties[p].bActive = 1;
        g_parties[p].pFowMap = std::make_unique<CFOWMap>(kMap, kMap);
        g_parties[p].pFowMap->revealCircle(0, 1000 * p, 1000, 800, false);
    }
    for (int32_t t = 0; t < 100; ++t)
        gameTriggers().create();
    for (int32_t e = 0; e < 50; ++e)
        gameEvents().append({e * 10, e * 10, -1, 2, 1, e * 100});
}

// The world and a save folder, made once.
struct Fixture {
    Fixture()
    {
        // As the game's start-up does.
        platform::retainFreedHeapMemory();
        setLogOutputHook(&quiet);
        diskRoot = fs::temp_directory_path() / ("zq-bench-save-" + std::to_string(::getpid()));
        memoryRoot = fs::path("/dev/shm") / ("zq-bench-save-" + std::to_string(::getpid()));
        for (const fs::path& root : {diskRoot, memoryRoot})
            fs::create_directories(root / "savegames");
        platform::setPortableMode(true);
        fs::current_path(diskRoot);
        setObjectWorld(&world);
        buildWorld(world);
    }
    ~Fixture()
    {
        std::error_code ignored;
        fs::remove_all(diskRoot, ignored);
        fs::remove_all(memoryRoot, ignored);
    }
    CObjectWorld world;
    fs::path diskRoot;
    fs::path memoryRoot;
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

void useRoot(const fs::path& root)
{
    fs::current_path(root);
}

std::vector<uint8_t> fileBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The first save of a process pays for memory the later ones reuse (the block stream grows to the
// largest block, the file's pages are new): it is timed on its own (first_save_cpu_ms), outside
// the figure, which is the steady cost of a save. Otherwise the figure swung by ten times between
// processes: under load the first save took long enough on the clock that the run measured it
// alone.
void saveTo(benchmark::State& state, const fs::path& root)
{
    fixture();
    useRoot(root);
    const double before = bench::threadMs();
    if (!sm_saveGame("savegames\\bench.sg", "bench"))
        state.SkipWithError("save failed");
    state.counters["first_save_cpu_ms"] = bench::threadMs() - before;
    for (auto _ : state)
        if (!sm_saveGame("savegames\\bench.sg", "bench"))
            state.SkipWithError("save failed");
    state.counters["file_bytes"] = double(fs::file_size(root / "savegames" / "bench.sg"));
}

void BM_SaveGameToMemory(benchmark::State& state)
{
    saveTo(state, fixture().memoryRoot);
}
BENCHMARK(BM_SaveGameToMemory)->Unit(benchmark::kMillisecond);

void BM_SaveGameToDisk(benchmark::State& state)
{
    saveTo(state, fixture().diskRoot);
}
BENCHMARK(BM_SaveGameToDisk)->Unit(benchmark::kMillisecond);

// Pass one over the bytes in memory: parse and check only.
void BM_LoadGameParseInMemory(benchmark::State& state)
{
    Fixture& f = fixture();
    useRoot(f.memoryRoot);
    sm_saveGame("savegames\\bench.sg", "bench");
    const std::vector<uint8_t> bytes = fileBytes(f.memoryRoot / "savegames" / "bench.sg");
    for (auto _ : state) {
        CChunkFile file;
        file.openImage(bytes, "bench.sg");
        std::string fault;
        SavedGamePtr saved = sm_parseSaveGame(file, fault);
        if (!saved)
            state.SkipWithError(fault.c_str());
        benchmark::DoNotOptimize(saved.get());
    }
    state.counters["file_bytes"] = double(bytes.size());
}
BENCHMARK(BM_LoadGameParseInMemory)->Unit(benchmark::kMillisecond);

void loadFrom(benchmark::State& state, const fs::path& root)
{
    fixture();
    useRoot(root);
    sm_saveGame("savegames\\bench.sg", "bench");
    for (auto _ : state)
        if (!sm_loadGame("savegames\\bench.sg"))
            state.SkipWithError("load failed");
    state.counters["objects"] = double(objectWorld().mainUsed.lObjectCnt);
}

void BM_LoadGameFromMemory(benchmark::State& state)
{
    loadFrom(state, fixture().memoryRoot);
}
BENCHMARK(BM_LoadGameFromMemory)->Unit(benchmark::kMillisecond);

void BM_LoadGameFromDisk(benchmark::State& state)
{
    loadFrom(state, fixture().diskRoot);
}
BENCHMARK(BM_LoadGameFromDisk)->Unit(benchmark::kMillisecond);

}  // namespace
