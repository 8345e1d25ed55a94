// Unit graphics benchmarks: the level start's loading of every type's sprite lists and named
// points, on 500 generated types with a sprite pack of 8 lists and a ".g3d" file of six sets each
// (7,000 entries), and the time per entry over the first 1,000 to 7,000 of them.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/level/networkwaits.h"
#include "app/typedata/itemdbloader.h"
#include "app/typedata/typetables.h"
#include "app/typedata/unitgfx.h"
#include "gfx/meshes/g3dwriter.h"
#include "gfx/sprites/spritelistwriter.h"
#include "platform/files/files.h"
#include "tools/itemdbsource.h"
#include "zqgen_lib/diagnostics/log.h"
#include "zqgen_lib/resources/resptrlist.h"

namespace {

using namespace zq;

constexpr int32_t kTypes = 500;
constexpr int32_t kListsPerPack = 8;
constexpr int32_t kFramesPerList = 8;
constexpr int32_t kFrameSide = 32;
// The registered entries of a type: its sprite lists and its named-point sets.
constexpr int32_t kEntriesPerType = kListsPerPack + int32_t(kNamedPointSets.size());

// The generated game folder, written once into a temporary folder that becomes the current one.
class GeneratedTypes {
public:
    GeneratedTypes()
    {
        char pattern[] = "/tmp/zq-unitgfx-bench-XXXXXX";
        m_folder = mkdtemp(pattern);
        std::filesystem::create_directories(m_folder + "/gfx");
        writeFrames();
        std::string table = "column 160 pack\ncolumn 162 lists\ncolumn 190 points\ncolumn 192 scale\n";
        for (int32_t type = 0; type < kTypes; ++type) {
            table += typeRow(type);
            writePack(type);
            writePoints(type);
        }
        CItemDbWriter writer;
        CItemDbSource source;
        if (!source.parse(table, "bench", writer) || !writer.writeFile((m_folder + "/bmdb.idb").c_str()))
            std::abort();
        platform::setCurrentDir(m_folder);
        if (!LoadItemDb())
            std::abort();
        AllocTypeUsedTable();
    }
    ~GeneratedTypes() { std::filesystem::remove_all(m_folder); }

private:
    static std::string typeRow(int32_t type)
    {
        std::string row = "type T" + std::to_string(type) + "\n160 = p" + std::to_string(type) + ".gfx\n162 = ";
        for (int32_t list = 0; list < kListsPerPack; ++list)
            row += (list ? "; L" : "L") + std::to_string(list) + "; 0; 0; 0; 0";
        return row + "\n190 = p" + std::to_string(type) + ".g3d\n192 = 0.5\n";
    }
    void writeFrames()
    {
        for (int32_t i = 0; i < kFramesPerList; ++i) {
            PureGfxPtr frame(pureGfx_new(2, kFrameSide, kFrameSide));
            auto* pixels = reinterpret_cast<uint16_t*>(frame->pData);
            for (int32_t p = 0; p < kFrameSide * kFrameSide; ++p)
                pixels[p] = uint16_t((p / kFrameSide + i) % 5 ? 0x7C00 | p : 0);
            pureGfx_compress(frame.get());
            m_frames.push_back(std::move(frame));
        }
    }
    void writePack(int32_t type)
    {
        std::vector<SpriteListSource> lists;
        for (int32_t list = 0; list < kListsPerPack; ++list) {
            SpriteListSource source{"L" + std::to_string(list), {}};
            for (const PureGfxPtr& frame : m_frames)
                source.frames.push_back(frame.get());
            lists.push_back(std::move(source));
        }
        writeSpriteListFile((m_folder + "/gfx/p" + std::to_string(type) + ".gfx").c_str(), lists);
    }
    void writePoints(int32_t type)
    {
        CG3DWriter writer;
        for (const char* set : kNamedPointSets) {
            G3DFrame frame;
            frame.vertices = {{1, 2, 3}, {4, 5, 6}, {float(type), 0, 1}};
            writer.sections.push_back({set, 0, "", {frame}});
        }
        writer.writeFile((m_folder + "/gfx/p" + std::to_string(type) + ".g3d").c_str());
    }

    std::string m_folder;
    std::vector<PureGfxPtr> m_frames;
};

GeneratedTypes& generated()
{
    setLogLevel(0);
    static GeneratedTypes types;
    return types;
}

void forgetLoaded()
{
    ForgetUnitGfxTables();
    g_resGfx.freeAll();
    g_resMeshes.freeAll();
}

// A level start with nothing loaded yet.
void BM_LoadLevelUnitGfx(benchmark::State& state)
{
    generated();
    for (auto _ : state) {
        state.PauseTiming();
        forgetLoaded();
        state.ResumeTiming();
        LoadLevelUnitGfx();
    }
    forgetLoaded();
}
BENCHMARK(BM_LoadLevelUnitGfx)->Unit(benchmark::kMillisecond);

// A later level start: every list and set is registered already.
void BM_LoadLevelUnitGfxAgain(benchmark::State& state)
{
    generated();
    LoadLevelUnitGfx();
    for (auto _ : state)
        LoadLevelUnitGfx();
    forgetLoaded();
}
BENCHMARK(BM_LoadLevelUnitGfxAgain)->Unit(benchmark::kMillisecond);

// A level start with nothing loaded yet over the first types only, so that about the argument's
// number of entries (sprite lists and point sets, 14 a type) are loaded: the time per entry stays
// the same from 1,000 to 7,000 entries when the load is linear.
void BM_LoadLevelUnitGfxPerEntry(benchmark::State& state)
{
    generated();
    const auto types = std::min<int64_t>((state.range(0) + kEntriesPerType / 2) / kEntriesPerType, kTypes);
    for (size_t type = 0; type < g_typeUsed.size(); ++type)
        g_typeUsed[type] = int64_t(type) < types ? 0 : 1;
    size_t entries = 0;
    std::chrono::steady_clock::duration loading{};
    for (auto _ : state) {
        state.PauseTiming();
        forgetLoaded();
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        LoadLevelUnitGfx();
        loading += std::chrono::steady_clock::now() - start;
        state.PauseTiming();
        entries = g_resGfx.size() + g_resMeshes.size();
        state.ResumeTiming();
    }
    std::fill(g_typeUsed.begin(), g_typeUsed.end(), 0);
    forgetLoaded();
    state.counters["entries"] = double(entries);
    if (entries > 0)
        state.counters["us_per_entry"] = std::chrono::duration<double, std::micro>(loading).count() /
                                         (double(entries) * double(state.iterations()));
}
BENCHMARK(BM_LoadLevelUnitGfxPerEntry)->Arg(1000)->Arg(2000)->Arg(4000)->Arg(7000)->Unit(benchmark::kMillisecond);

}  // namespace
