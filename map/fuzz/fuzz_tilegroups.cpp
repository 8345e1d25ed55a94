// Fuzz target of the tile-group tables of a tile set (".tsn" files come with maps and mods): the
// tile set is read as a level loads it, then its "[TileGroups]" chunk; the groups are linked,
// looked up by name, id and path, measured, and the table is sorted and thinned as the editor does.

#include "map/tilegroups/tilegroups.h"
#include "map/tiles/mintiles.h"
#include "map/tiles/tiles.h"
#include "tools/fuzz/fuzzinput.h"
#include "zqgen_lib/io/chunkfile.h"

#include <cstdlib>
#include <cstring>
#include <string>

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
    constexpr int32_t kTable = CChunkFile::kMagicSize;
    constexpr int32_t kGroup = kTable + CChunkHeader::kSize + 2;
    std::string bytes(size_t(kGroup + CChunkHeader::kSize + 8), '\0');
    std::memcpy(bytes.data(), "CCHK", 4);
    CChunkHeader table;
    std::strcpy(table.name, "[TileGroups]");
    table.ownOffset = kTable;
    table.next = kGroup;
    table.dataSize = 2;
    table.dataOffset = kTable + CChunkHeader::kSize;
    table.encode(reinterpret_cast<uint8_t*>(bytes.data()) + kTable);
    bytes[size_t(table.dataOffset)] = 1;  // one group
    CChunkHeader group;
    std::strcpy(group.name, "[TileGroup]");
    group.ownOffset = kGroup;
    group.prev = kTable;
    group.dataSize = 0x7FFFFFF0;
    group.dataOffset = kGroup + CChunkHeader::kSize;
    group.encode(reinterpret_cast<uint8_t*>(bytes.data()) + kGroup);
    fuzz::writeSeed(folder, "finding-group-size-past-the-end.tsn", bytes);

    // Found by fuzzing: a group's sub-chunks linked in a ring kept the search for its name going
    // for ever.
    constexpr int32_t kFirst = kGroup + CChunkHeader::kSize + 2;
    constexpr int32_t kSecond = kFirst + CChunkHeader::kSize;
    std::string ring(size_t(kSecond + CChunkHeader::kSize), '\0');
    std::memcpy(ring.data(), bytes.data(), size_t(kGroup));  // the magic and the table of one group
    const auto put = [&ring](int32_t at, const char* name, int32_t dataSize, int32_t firstChild, int32_t next,
                             int32_t parent) {
        CChunkHeader h;
        std::strcpy(h.name, name);
        h.ownOffset = at;
        h.firstChild = firstChild;
        h.next = next;
        h.parent = parent;
        h.dataSize = dataSize;
        h.dataOffset = at + CChunkHeader::kSize;
        h.encode(reinterpret_cast<uint8_t*>(ring.data()) + at);
    };
    put(kGroup, "[TileGroup]", 2, kFirst, 0, 0);
    put(kFirst, "[Other]", 0, 0, kSecond, kGroup);
    put(kSecond, "[Another]", 0, 0, kFirst, kGroup);
    fuzz::writeSeed(folder, "finding-sub-chunk-ring.tsn", ring);
}
