// Fuzz target of the tile-group tables of a tile set (".tsn" files come with maps and mods): the
// tile set is read as a level loads it, then its "[TileGroups]" chunk; the groups are linked,
// looked up by name, id and path, measured, and the table is sorted and thinned as the editor does.

#include "map/tilegroups/tilegroups.h"
#include "map/tiles/mintiles.h"
#include "map/tests/damagedtilegroups.h"
#include "map/tiles/tiles.h"
#include "tools/fuzz/fuzzinput.h"
#include "zqgen_lib/io/chunkfile.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace zq;

namespace {

const char* nameOf(const CTileGroup& group)
{
    const char* name = group.name.c_str();
    return name ? name : "";
}

bool byName(const CTileGroup& a, const CTileGroup& b)
{
    return std::strcmp(nameOf(a), nameOf(b)) < 0;
}

// A group's ancestors never include itself.
void checkParents(const CTileGroup& group)
{
    size_t steps = 0;
    for (const CTileGroup* g = group.parent; g; g = g->parent)
        if (g == &group || ++steps > 100000)
            std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::quietLogs();
    const std::string path = fuzz::inputFile(data, size, ".tsn");
    if (path.empty())
        return 0;
    CMinTiles store;
    CTiles tiles;
    std::string problem;
    tiles.load(path.c_str(), &store, &problem);  // groups are read even beside a refused tile set
    CTileGroups groups;
    if (!groups.load(path.c_str(), tiles))
        return 0;
    for (size_t i = 0; i < groups.size() && i < 64; ++i) {
        CTileGroup* group = groups.at(i);
        checkParents(*group);
        // Every group is found by its id, and by its name when it has one.
        if ((group->name.c_str() && groups.find(group->name.c_str()) == nullptr) || groups.findById(group->id) == nullptr)
            std::abort();
        _rect bounds;
        group->getBounds(bounds, true, true);
        group->findSubGroup(nameOf(*group), true);
        group->findNextByName("Complex_*");
        const std::string route = std::string(nameOf(*group)) + "/" + (group->subGroups.empty() ? "x" : nameOf(*group->subGroups.front()));
        group->findByPath(route.c_str());
        int32_t dx = 0, dy = 0;
        group->getOffsetTo(*groups.at(0), true, (i & 1) != 0, dx, dy);
    }
    groups.sort(&byName);
    groups.removeFlagged(int16_t(size > 0 ? data[size - 1] : 1));
    for (size_t i = 0; i < groups.size(); ++i)
        checkParents(*groups.at(i));
    groups.add("added");
    return 0;
}

// Found by fuzzing: a group chunk whose size reaches far past the end of the file had every group
// read allocate and clear all it claimed (gigabytes, seconds per group).
extern "C" void ZqFuzzWriteSeeds(const char* folder)
{
    const std::vector<uint8_t> past = test::tileGroupTable(0x7FFFFFF0, std::vector<uint8_t>(8));
    fuzz::writeSeed(folder, "finding-group-size-past-the-end.tsn", std::string(past.begin(), past.end()));
    // Found by fuzzing: a group's sub-chunks linked in a ring kept the search for its name going
    // for ever.
    const std::vector<uint8_t> ring = test::tileGroupRing();
    fuzz::writeSeed(folder, "finding-sub-chunk-ring.tsn", std::string(ring.begin(), ring.end()));
}
