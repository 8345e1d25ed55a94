// CTileGroups: the group table of a tile set: loading, ids, linking and lookup; the 63 tables.
#include "map/tilegroups/tilegroups.h"

#include <algorithm>
#include <strings.h>

#include "zqgen_lib/io/chunkfile.h"
#include "zqgen_lib/resources/resptrlist.h"
#include "zqgen_lib/resources/resstring.h"

namespace zq {

CTileGroups g_tileGroupTables[CTileGroups::kTableCount];

namespace {

// Tile-group references resolve through the tables as soon as the map layer is linked in.
const bool g_finderInstalled = (CResString::setTileGroupFinder(&findTileGroupInTables), true);

}  // namespace

bool CTileGroups::load(const char* path, const CTiles& tiles)
{
    clear();
    CChunkFile file;
    if (!file.open(path, CChunkFile::kModeMemory))
        return false;
    uint16_t count = 0;
    // A file that opens but has no group list is still a success, with an empty table.
    if (!file.findChunkPath("[TileGroups]") || !file.readChunkUShort(count))
        return true;
    // Stops at the count or at the last chunk, whichever comes first. A group that fails to read
    // still uses up one of the count.
    for (uint16_t i = 0; i < count && file.gotoNextChunk(); ++i) {
        auto group = std::make_unique<CTileGroup>();
        if (!group->read(tiles, file, path))
            continue;
        // Taken before the call, because group is given away in the same argument list.
        const bool withoutId = group->id == -1;
        add(std::move(group), withoutId);
    }
    // Must wait until every group is in the table, since ids may refer to groups further on in the
    // file.
    linkGroups();
    return true;
}

int32_t CTileGroups::add(std::unique_ptr<CTileGroup> group, bool assignNewId)
{
    // Keeps ids unique and nextId above those in use. If two groups both bring id 3, the first
    // keeps it and raises nextId to 4, and the second becomes 4. References to 3 then find the
    // first.
    if (assignNewId || findById(group->id))
        group->id = nextId++;
    else
        nextId = std::max(nextId, group->id + 1);
    m_groups.push_back(std::move(group));
    // The index holds only until sort, removeFlagged or clear changes the table.
    return int32_t(m_groups.size() - 1);
}

CTileGroup* CTileGroups::add(const char* name)
{
    return at(size_t(add(std::make_unique<CTileGroup>(name), true)));
}

namespace {

// True when group is reachable from start along the parent links.
bool isAncestorOrSelf(const CTileGroup* group, const CTileGroup* start)
{
    // A null start answers false, so a group without a parent passes straight through.
    for (const CTileGroup* g = start; g; g = g->parent) {
        if (g == group)
            return true;
    }
    return false;
}

// True when target is reachable from start through sub-groups.
bool reaches(const CTileGroup* start, const CTileGroup* target, std::vector<const CTileGroup*>& seen)
{
    if (start == target)
        return true;
    // A group can be listed under several others. Skipping those already visited avoids repeated
    // work and makes the search end.
    if (std::find(seen.begin(), seen.end(), start) != seen.end())
        return false;
    seen.push_back(start);
    for (const CTileGroup* sub : start->subGroups) {
        if (reaches(sub, target, seen))
            return true;
    }
    return false;
}

}  // namespace

void CTileGroups::linkGroups()
{
    // Links that would close a loop are left out: the walks up the parents and down the
    // sub-groups must end whatever the file says.
    for (const auto& group : m_groups) {
        CTileGroup* parent = group->parentId == -1 ? nullptr : findById(group->parentId);
        // If A names B as parent and B names A, A gets B first. For B the walk from A then meets
        // B, so B stays without a parent.
        group->parent = isAncestorOrSelf(group.get(), parent) ? nullptr : parent;
        group->subGroups.clear();
    }
    for (const auto& group : m_groups) {
        for (const int32_t id : group->pendingSubGroupIds) {
            CTileGroup* sub = findById(id);
            std::vector<const CTileGroup*> seen;
            // Adding sub closes a loop exactly when this group can already be reached from it,
            // which includes a group that lists itself.
            if (sub && !reaches(sub, group.get(), seen))
                group->subGroups.push_back(sub);
        }
        // The ids are used up here, so a second linkGroups() would empty the sub-group lists
        // without refilling them.
        group->pendingSubGroupIds.clear();
    }
}

CTileGroup* CTileGroups::find(const char* name) const
{
    for (const auto& group : m_groups) {
        if (resNameEquals(group->name.c_str(), name))
            return group.get();
    }
    return nullptr;
}

CTileGroup* CTileGroups::findById(int32_t id) const
{
    for (const auto& group : m_groups) {
        if (group->id == id)
            return group.get();
    }
    return nullptr;
}

void CTileGroups::clear()
{
    // Links between groups go first, so no group points at one already freed.
    for (const auto& group : m_groups) {
        group->parent = nullptr;
        group->subGroups.clear();
    }
    m_groups.clear();
    nextId = 0;
}

int32_t CTileGroups::removeFlagged(int16_t bits)
{
    // One matching bit is enough; the flags need not contain all of bits.
    const auto going = [bits](const CTileGroup* group) { return group && (group->flags & bits) != 0; };
    // All links are cut before anything is freed, because the test reads the flags of the groups
    // that are about to go.
    for (const auto& group : m_groups) {
        if (going(group->parent))
            group->parent = nullptr;
        std::erase_if(group->subGroups, going);
    }
    const size_t before = m_groups.size();
    std::erase_if(m_groups, [&](const std::unique_ptr<CTileGroup>& group) { return going(group.get()); });
    return int32_t(before - m_groups.size());
}

// The comparison must be a strict ordering that answers false for equal groups. Pointers to groups
// stay valid, as only the owning pointers move, but indices change.
void CTileGroups::sort(bool (*less)(const CTileGroup&, const CTileGroup&))
{
    if (!less)
        return;
    std::stable_sort(m_groups.begin(), m_groups.end(),
                     [less](const std::unique_ptr<CTileGroup>& a, const std::unique_ptr<CTileGroup>& b) {
                         return less(*a, *b);
                     });
    for (const auto& group : m_groups)
        std::stable_sort(group->subGroups.begin(), group->subGroups.end(),
                         [less](const CTileGroup* a, const CTileGroup* b) { return less(*a, *b); });
}

CTileGroup* findTileGroupInTables(const char* name, int16_t* tableIndex)
{
    (void)g_finderInstalled;
    // If tables 2 and 5 both hold the name, the group from table 2 is answered.
    for (int16_t i = 0; i < CTileGroups::kTableCount; ++i) {
        if (CTileGroup* group = g_tileGroupTables[i].find(name)) {
            if (tableIndex)
                *tableIndex = i;
            return group;
        }
    }
    return nullptr;
}

}  // namespace zq
