/*
 * Holds the fixed array of tile-group tables and resolves a name to a group by trying the tables
 * in index order, so the lowest index wins. Each table owns its groups and hands out raw pointers
 * to them. A static initialiser registers the cross-table search with CResString, so no explicit
 * set-up call is needed.
 */
#include "map/tilegroups.h"

#include "zqgen_lib/resptrlist.h"
#include "zqgen_lib/resstring.h"

namespace zq {

CTileGroups g_tileGroupTables[CTileGroups::kTableCount];

namespace {

// Tile-group references resolve through the tables as soon as the map layer is linked in.
const bool g_finderInstalled = (CResString::setTileGroupFinder(&findTileGroupInTables), true);

}  // namespace

CTileGroup* CTileGroups::add(const char* name)
{
    m_groups.push_back(std::make_unique<CTileGroup>(name));
    return m_groups.back().get();
}

CTileGroup* CTileGroups::find(const char* name) const
{
    for (const auto& group : m_groups) {
        if (resNameEquals(group->name.c_str(), name))
            return group.get();
    }
    return nullptr;
}

CTileGroup* findTileGroupInTables(const char* name, int16_t* tableIndex)
{
    (void)g_finderInstalled;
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
