#include "map/tilegroups/tilegroups.h"

#include <gtest/gtest.h>

#include "zqgen_lib/resources/resfinder.h"
#include "zqgen_lib/resources/resstring.h"

namespace zq {
namespace {

TEST(TileGroups, ReferencesSearchTheTablesInIndexOrder)
{
    CTileGroup* later = g_tileGroupTables[40].add("Crater");
    CTileGroup* earlier = g_tileGroupTables[2].add("crater");
    int16_t index = -1;
    EXPECT_EQ(findTileGroupInTables("CRATER", &index), earlier);
    EXPECT_EQ(index, 2);
    EXPECT_EQ(findTileGroupInTables("hill", &index), nullptr);
    EXPECT_EQ(index, 2);

    CResString ref("crater");
    EXPECT_EQ(ref.getTileGroup(true), earlier);
    EXPECT_EQ(ref.tableIndex(), 2);
    EXPECT_EQ(ref.owner(), &g_resFinderTileGroup);
    g_resFinderTileGroup.resetAll();
    g_tileGroupTables[2].clear();
    EXPECT_EQ(ref.getTileGroup(false), later);
    EXPECT_EQ(ref.tableIndex(), 40);
    g_tileGroupTables[40].clear();
}

}  // namespace
}  // namespace zq
