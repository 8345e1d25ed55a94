// The tile-group animation tables of the types, over their tile groups.
#include "app/typedata/tganimtables.h"

#include "app/typedata/typetables.h"
#include "map/tilegroups/tilegroup.h"
#include "map/tilegroups/tilegroups.h"

namespace zq {

namespace {

// Answers tile-group animation lookups by type, channel and frame from g_typeTables. Each query
// starts in groupsOf, which gives null both for a type outside the table and for one without tile
// groups, so callers need only one test.
const TypeTileGroups* groupsOf(int16_t type)
{
    const auto& lists = g_typeTables.tileGroups;
    if (type < 0 || size_t(type) >= lists.size())
        return nullptr;
    return lists[size_t(type)].get();
}

}  // namespace

bool CTypeTgAnimTables::hasTable(int16_t type) const
{
    return groupsOf(type) != nullptr;
}

_TILE* CTypeTgAnimTables::piece(int16_t type, int32_t channel, int32_t frame) const
{
    const TypeTileGroups* groups = groupsOf(type);
    if (!groups || channel < 0 || channel >= kTypeTileGroupCount)
        return nullptr;
    // A type may fill fewer than three channels, so a null group is normal here.
    const CTileGroup* group = (*groups)[size_t(channel)];
    if (!group || frame < 0 || size_t(frame) >= group->tiles.size())
        return nullptr;
    return group->tiles[size_t(frame)];
}

int16_t CTypeTgAnimTables::slot(int16_t type, int32_t channel) const
{
    const TypeTileGroups* groups = groupsOf(type);
    if (!groups || channel < 0 || channel >= kTypeTileGroupCount)
        return -1;
    const CTileGroup* group = (*groups)[size_t(channel)];
    // Stays -1 when the channel has no group or the group has no name, as no lookup is made then.
    int16_t found = -1;
    if (group && group->name.hasText())
        findTileGroupInTables(group->name.c_str(), &found);
    return found;
}

void InstallTypeTgAnimTables()
{
    // Static because its address is handed over and must stay valid after this function returns.
    static const CTypeTgAnimTables tables;
    setTgAnimTables(&tables);
}

}  // namespace zq
