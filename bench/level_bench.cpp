// Level loading benchmarks: reading a level's tile sets and size, and replaying its 40,000
// placements into fresh layers, on a generated 8192 x 8192 level with three tile sets.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "gfx/sprites/puregfx.h"
#include "map/buildgrid/buildinggrid.h"
#include "map/level/leveldata.h"
#include "map/level/levelfile.h"
#include "map/level/levelmap.h"
#include "map/level/tileactiondata.h"
#include "tools/tileactionwriter.h"
#include "tools/tilesetwriter.h"
#include "zqgen_lib/diagnostics/log.h"

namespace {

using namespace zq;

constexpr int32_t kMapSide = 8192;
constexpr int32_t kPlacements = 40000;
constexpr int32_t kTilesPerSet = 24;
// The position in this list is the set number used by writeSet() and follows the order given to
// writeLevelFile().
const char* const kSets[] = {"HumanBuildings.tsn", "AIBuildings.tsn", "CultBuildings.tsn"};

// The generated level, written once into a temporary folder.
class GeneratedLevel {
public:
    GeneratedLevel()
    {
        char pattern[] = "/tmp/zq-level-bench-XXXXXX";
        // mkdtemp writes the final name over the X's, so the pattern has to be a writable array.
        m_folder = mkdtemp(pattern);
        // The tile sets are written into this folder, so it must exist before writeSet() runs.
        std::filesystem::create_directories(m_folder + "/GFX");
        for (int32_t set = 0; set < 3; ++set)
            writeSet(set);
        writeLevelFile((level() + ".lvd").c_str(), {kSets[0], kSets[1], kSets[2]}, kMapSide, kMapSide);
        writeActions();
    }
    ~GeneratedLevel() { std::filesystem::remove_all(m_folder); }

    // The common base name without extension: the .lvd and .act files are both made from it, and
    // LoadLevelData() is given it as it stands.
    std::string level() const { return m_folder + "/bench"; }
    // Ends in a slash because set names are appended directly.
    std::string gfx() const { return m_folder + "/GFX/"; }

private:
    // Tiles of 64 x 64 pixels in shades of the set's colour, every second one with an attribute.
    void writeSet(int32_t set)
    {
        CTileSetWriter writer;
        // Owns the images until after write(), since addTile() is handed bare pointers.
        std::vector<PureGfxPtr> images;
        for (int32_t n = 1; n <= kTilesPerSet; ++n) {
            images.emplace_back(pureGfx_new(2, 64, 64));
            auto* pixels = reinterpret_cast<uint16_t*>(images.back()->pData);
            // The set goes above bit 9 and the tile number below it, so no two tiles share a pixel
            // value: set 1, tile 5 gives 0x0805.
            std::fill(pixels, pixels + 64 * 64, uint16_t((set + 1) << 10 | n));
            _TILE tile = makeImageTile(n, 64, 64, false);
            // Tiles lie eight to a row: tile 7 is at (448, 0) and tile 8 at (0, 64). Numbers start
            // at 1, so the place at (0, 0) stays empty.
            tile.x = int16_t((n % 8) * 64);
            tile.y = int16_t((n / 8) * 64);
            std::fill(tile.minTileAttribs.begin(), tile.minTileAttribs.end(), uint16_t(n % 3 == 0 ? 0x0880 : n));
            std::fill(tile.attribs.begin(), tile.attribs.end(), n % 2 ? 0u : 0x80000000u);
            writer.addTile(tile, images.back().get());
        }
        writer.write((gfx() + kSets[set]).c_str());
    }

    void writeActions()
    {
        CTileActionWriter writer;
        // A fixed seed gives each run the same placements, so that figures from separate runs can
        // be compared.
        uint32_t seed = 12345;
        auto next = [&seed](uint32_t range) {
            seed = seed * 1103515245u + 12345u;
            // The low bits of such a generator repeat after very few steps, so the lowest eight
            // are dropped before the remainder is taken.
            return (seed >> 8) % range;
        };
        // 8192 / 32 - 1 = 255, so positions run from 0 to 254. A 64-pixel tile at 254 ends at 254
        // * 32 + 64 = 8192, exactly the map's edge.
        const uint32_t cells = uint32_t(kMapSide / 32 - 1);
        for (int32_t i = 0; i < kPlacements; ++i) {
            // True at i = 0 as well, so a set is chosen before the first placement.
            if (i % 1000 == 0)
                writer.switchTileSet(uint16_t((i / 1000) % 3));
            writer.placeTile(int32_t(next(kTilesPerSet)) + 1, uint16_t(next(cells)), uint16_t(next(cells)));
        }
        writer.write((level() + ".act").c_str());
    }

    std::string m_folder;
};

GeneratedLevel& generated()
{
    setLogLevel(0);  // the line of every reload skipped would drown the figures
    // Made on the first call and shared by all three benchmarks; its destructor removes the folder
    // when the program exits.
    static GeneratedLevel level;
    return level;
}

void BM_LoadLevelData(benchmark::State& state)
{
    GeneratedLevel& g = generated();
    for (auto _ : state) {
        // New objects in each iteration, so no tile set from an earlier load can be reused; making
        // and destroying them is part of the measured time.
        CLevelMap map;
        CLevelData level(map);
        CTileActionData actions;
        benchmark::DoNotOptimize(LoadLevelData(g.level().c_str(), map, level, actions, g.gfx().c_str()));
    }
}
BENCHMARK(BM_LoadLevelData)->Unit(benchmark::kMillisecond);

void BM_LoadLevelDataSameTileSets(benchmark::State& state)
{
    GeneratedLevel& g = generated();
    CLevelMap map;
    CLevelData level(map);
    CTileActionData actions;
    // An untimed first load, so that the timed calls find the same level already in these objects.
    LoadLevelData(g.level().c_str(), map, level, actions, g.gfx().c_str());
    for (auto _ : state)
        benchmark::DoNotOptimize(LoadLevelData(g.level().c_str(), map, level, actions, g.gfx().c_str()));
}
BENCHMARK(BM_LoadLevelDataSameTileSets)->Unit(benchmark::kMillisecond);

void BM_RebuildLevelTiles(benchmark::State& state)
{
    GeneratedLevel& g = generated();
    CLevelMap map;
    CLevelData level(map);
    CTileActionData actions;
    CBuildingGrid grid;
    // Loading stays outside the timing; the loop replays the same actions into the same level
    // object each time.
    LoadLevelData(g.level().c_str(), map, level, actions, g.gfx().c_str());
    for (auto _ : state) {
        rebuildLevelTiles(actions, level, &grid);
        benchmark::DoNotOptimize(level.layerCount());
    }
    state.counters["layers"] = double(level.layerCount());
}
BENCHMARK(BM_RebuildLevelTiles)->Unit(benchmark::kMillisecond);

}  // namespace
