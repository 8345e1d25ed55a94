// The types' tile-group animation tables over their tile groups.

#include <gtest/gtest.h>

#include <memory>

#include "app/typedata/tganimtables.h"
#include "app/typedata/typetables.h"
#include "map/tilegroups/tilegroup.h"
#include "map/tiles/tile.h"

namespace zq {
namespace {

TEST(TypeTgAnimTables, ChannelsReadTheTypesTileGroupsFrameByTile)
{
    _TILE first, second, other;
    CTileGroup channel0("anim0"), channel2("anim2");
    channel0.tiles = {&first, &second};
    channel2.tiles = {&other};
    auto saved = std::move(g_typeTables.tileGroups);
    g_typeTables.tileGroups.clear();
    auto groups = std::make_unique<TypeTileGroups>();
    *groups = {&channel0, nullptr, &channel2};
    g_typeTables.tileGroups.resize(4);
    g_typeTables.tileGroups[3] = std::move(groups);

    const CTypeTgAnimTables tables;
    EXPECT_TRUE(tables.hasTable(3));
    EXPECT_FALSE(tables.hasTable(2));
    EXPECT_FALSE(tables.hasTable(9));
    EXPECT_EQ(tables.piece(3, 0, 1), &second);
    EXPECT_EQ(tables.piece(3, 2, 0), &other);
    EXPECT_EQ(tables.piece(3, 1, 0), nullptr);   // no group for channel 1
    EXPECT_EQ(tables.piece(3, 0, 2), nullptr);   // past the last tile
    EXPECT_EQ(tables.piece(3, 0, -1), nullptr);
    EXPECT_EQ(tables.piece(3, 3, 0), nullptr);

    channel0.tiles.clear();  // the groups do not own their tiles
    channel2.tiles.clear();
    g_typeTables.tileGroups = std::move(saved);
}

}  // namespace
}  // namespace zq
