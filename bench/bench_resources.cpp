// The named resource list as loading fills it: every sprite list of a level is added under its
// name (each add looks the name up first) and found again by the units that use it. The time per
// entry should not grow with the number of entries.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "zqgen_lib/resources/resptrlist.h"

namespace {

class Loaded : public zq::CResource {};

std::vector<std::string> names(int64_t count)
{
    std::vector<std::string> out;
    char name[64];
    for (int64_t i = 0; i < count; ++i) {
        std::snprintf(name, sizeof name, "GFX\\UNITS\\HU_UNIT%04lld.TGA", static_cast<long long>(i));
        out.emplace_back(name);
    }
    return out;
}

void BM_AddAndFindEntries(benchmark::State& state)
{
    const std::vector<std::string> all = names(state.range(0));
    for (auto _ : state) {
        zq::CResPtrListGfx list;
        for (const std::string& name : all)
            list.add(name.c_str(), new Loaded);
        for (const std::string& name : all)
            benchmark::DoNotOptimize(list.findResource(name.c_str()));
        list.freeAll();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_AddAndFindEntries)->Arg(1000)->Arg(3000)->Arg(7000);

}  // namespace
