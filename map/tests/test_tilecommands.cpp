// Tests of tile groups in memory: ids, name and path search, bounds and command scripts.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "map/tilegroups/tilecommands.h"
#include "map/tilegroups/tilegroups.h"
#include "map/tiles/tile.h"

namespace zq {
namespace {

// Stands in for the game side of the commands: it hands out a context the tests can set and keeps
// each call instead of running it, so a test can check how a script line was resolved into group,
// cell, value and effect.
class RecordingHost : public ITileCommandHost {
public:
    const TileCommandContext& tileCommandContext() const override { return context; }
    void runTileCommand(const TileCommandCall& call) override { calls.push_back(call); }

    TileCommandContext context;
    std::vector<TileCommandCall> calls;
};

// Keeps the groups in a table and the tiles beside it, because the groups are handed plain tile
// pointers.
class TileGroupTest : public ::testing::Test {
protected:
    // Links both ends by hand. The new child goes to the back of the parent's subGroups, which
    // CommandWindows relies on when it takes subGroups.back().
    CTileGroup* group(const char* name, CTileGroup* parent)
    {
        CTileGroup* g = table.add(name);
        if (parent) {
            g->parent = parent;
            parent->subGroups.push_back(g);
        }
        return g;
    }

    _TILE* tile(int16_t x, int16_t y, int16_t w, int16_t h)
    {
        // Each tile has its own allocation, so pointers given out earlier stay valid when the
        // vector grows.
        tiles.push_back(std::make_unique<_TILE>());
        _TILE* t = tiles.back().get();
        t->x = x;
        t->y = y;
        t->width = w;
        t->height = h;
        return t;
    }

    CTileGroups table;
    std::vector<std::unique_ptr<_TILE>> tiles;
};

TEST_F(TileGroupTest, IdsStayUnique)
{
    auto a = std::make_unique<CTileGroup>();
    a->id = 5;
    auto b = std::make_unique<CTileGroup>();
    b->id = 5;
    // Taken before the move below empties b.
    CTileGroup* second = b.get();
    EXPECT_EQ(table.add(std::move(a), false), 0);
    // The result is the position in the table, not the id: the second group sits at 1 while its
    // clashing id 5 becomes 6, which pushes nextId to 7.
    EXPECT_EQ(table.add(std::move(b), false), 1);
    EXPECT_EQ(second->id, 6);
    EXPECT_EQ(table.nextId, 7);
    EXPECT_EQ(table.findById(6), second);
}

TEST_F(TileGroupTest, LinksThatCloseALoopAreLeftOut)
{
    // Gives links as ids only; linkGroups turns them into pointers once all the groups are in the
    // table, so a group may name one that is added later.
    auto make = [&](int32_t id, int32_t parentId, std::vector<int32_t> subs) {
        auto g = std::make_unique<CTileGroup>("g");
        g->id = id;
        g->parentId = parentId;
        g->pendingSubGroupIds = std::move(subs);
        table.add(std::move(g), false);
    };
    // Groups 1 and 2 name each other as parent and as sub-group, 1 also lists itself, and 3 is its
    // own parent.
    make(1, 2, {2, 1});
    make(2, 1, {1, 3});
    make(3, 3, {});
    table.linkGroups();
    CTileGroup* a = table.findById(1);
    CTileGroup* b = table.findById(2);
    // Parents are settled in turn: 1 gets 2, after which 2 taking 1 would close the loop and is
    // dropped.
    EXPECT_EQ(a->parent, b);
    EXPECT_EQ(b->parent, nullptr);
    EXPECT_EQ(table.findById(3)->parent, nullptr);
    // Sub-group links are judged apart from parent links, so 2 may be both parent and sub-group of
    // 1. Only the links back to 1 are left out.
    EXPECT_EQ(a->subGroups, (std::vector<CTileGroup*>{b}));
    EXPECT_EQ(b->subGroups, (std::vector<CTileGroup*>{table.findById(3)}));
    // Both this search and the bounds walk below follow the links, and would not return if a loop
    // had survived.
    EXPECT_EQ(a->findNextByName("x"), nullptr);
    _rect r;
    a->getBounds(r, true, true);
    // The result for no tiles at all: left and top stay at their high start value, right and
    // bottom at 0.
    EXPECT_EQ(r, _rect(32767, 32767, 0, 0));
}

TEST_F(TileGroupTest, NamesAndPaths)
{
    CTileGroup* complex = group("complex_Factory", nullptr);
    CTileGroup* steps = group("c_steps", complex);
    CTileGroup* ground = group("c_ground", complex);
    CTileGroup* roof = group("c_roof", ground);
    CTileGroup* script = group("INSERTGROUP x", steps);

    // The search climbs from the script through steps to the complex. Case is ignored, and a
    // trailing star matches any ending; without it the whole name must match.
    EXPECT_EQ(script->findNextByName("Complex_*"), complex);
    EXPECT_EQ(script->findNextByName("Complex_"), nullptr);
    EXPECT_EQ(script->findNextByName("C_STEPS"), steps);
    // The first part is searched upwards from the script, and each later part among the direct
    // sub-groups of the group just found.
    EXPECT_EQ(script->findByPath("Complex_*/c_ground/c_roof"), roof);
    EXPECT_EQ(script->findByPath("Complex_*/c_roof"), nullptr);  // a grandchild is not a sub-group
    EXPECT_EQ(script->findByPath("Complex_*/c_steps/c_roof"), nullptr);
    EXPECT_EQ(script->findByPath(""), nullptr);
    EXPECT_EQ(complex->findSubGroup("C_ROOF", false), nullptr);
    EXPECT_EQ(complex->findSubGroup("C_ROOF", true), roof);
}

TEST_F(TileGroupTest, BoundsRoundTileCellsDown)
{
    CTileGroup* outer = group("outer", nullptr);
    CTileGroup* inner = group("inner", outer);
    _rect r;
    outer->getBounds(r, true, true);
    EXPECT_EQ(r, _rect(32767, 32767, 0, 0));
    outer->addTile(tile(40, 70, 64, 32));
    // Adding the same tile again must leave a single entry.
    outer->addTile(tiles.back().get());
    EXPECT_EQ(outer->tiles.size(), 1u);
    inner->addTile(tile(200, 10, 32, 32));
    outer->getBounds(r, true, false);
    // (40, 70) rounds down to (32, 64), and the size is added to the rounded corner: 32 + 64 = 96
    // and 64 + 32 = 96.
    EXPECT_EQ(r, _rect(32, 64, 96, 96));
    outer->getBounds(r, true, true);
    // With sub-groups the inner tile counts too: (200, 10) rounds to (192, 0), so the right edge
    // is 192 + 32 = 224 and the top 0.
    EXPECT_EQ(r, _rect(32, 0, 224, 96));
    int32_t dx = 0, dy = 0;
    outer->getOffsetTo(*inner, true, true, dx, dy);
    EXPECT_EQ(dx, 192 - 32 + 16);
    // The outer top is 0, not 64, because its bounds take in the inner group.
    EXPECT_EQ(dy, 0 - 0 + 16);
}

TEST_F(TileGroupTest, CommandWindows)
{
    CTileGroup* complex = group("Complex_Hut", nullptr);
    CTileGroup* x = group("x", complex);
    CTileGroup* y = group("y", complex);
    x->addTile(tile(64, 32, 32, 32));
    y->addTile(tile(128, 0, 32, 32));
    CTileGroup* steps = group("steps", nullptr);
    // The group's name is the script: commands parted by semicolons, with blanks around them
    // allowed.
    group("INSERTGROUP Complex_*/x; WAIT 500;INSERTGROUP Complex_*/y", complex);
    // The script is listed under steps but its parent stays the complex, so "Complex_*" can still
    // be found by climbing.
    steps->subGroups.push_back(complex->subGroups.back());

    RecordingHost host;
    host.context.offsetX = 320;
    // The window covers times 0 to 100. The second insert is due at 500, so the run reports that
    // it is not finished.
    EXPECT_FALSE(steps->runCommands(host, 3, 0, 100, nullptr));
    ASSERT_EQ(host.calls.size(), 1u);
    EXPECT_EQ(host.calls[0].command, TILECMD_INSERTGROUP);
    EXPECT_EQ(host.calls[0].group, x);
    // The offset is in pixels and is added before dividing into cells: 384 / 32 = 12.
    EXPECT_EQ(host.calls[0].cellX, (64 + 320) / 32);
    EXPECT_EQ(host.calls[0].cellY, 1);
    EXPECT_EQ(host.calls[0].value, 3);

    host.calls.clear();
    // The window now starts at 500: x is not inserted again, y is, and nothing remains.
    EXPECT_TRUE(steps->runCommands(host, 3, 500, 100, nullptr));
    ASSERT_EQ(host.calls.size(), 1u);
    EXPECT_EQ(host.calls[0].group, y);
    EXPECT_FALSE(steps->runCommands(host, 3, 0, 0, nullptr));

    CTileGroup* waits = group("waits", nullptr);
    // The waits add up to 100, beyond the window of 60. Were the lower-case one ignored, the
    // insert would fall due at 50 and reach the host.
    waits->subGroups.push_back(group("WAIT 50;wait 50; INSERTTHISGROUP", nullptr));
    host.calls.clear();
    EXPECT_FALSE(waits->runCommands(host, 0, 0, 60, nullptr));
    EXPECT_TRUE(host.calls.empty());
}

TEST_F(TileGroupTest, CommandTable)
{
    // In id order, with one name for each id below TILECMD_COUNT, as the loop uses the id as
    // index.
    const char* names[] = {"EXPLOSION", "REMOVEGROUP", "INSERTGROUP", "INSERTGROUPBUILD", "FADEOUTGROUP",
                           "INSERTTHISGROUP", "ADDOBJECTS", "INSERTINTOBUILDGRID", "DELETEFROMBUILDGRID",
                           "INVERTGROUP", "INVERTGROUPCUSTOMCOLOR", "INSERTGROUPCUSTOMCOLOR", "PARTICLEEXPLOSION",
                           "FLASH", "SHOCKWAVE"};
    for (int32_t id = 0; id < TILECMD_COUNT; ++id)
        EXPECT_EQ(CTileCommands::find(names[id]), id);
    EXPECT_EQ(CTileCommands::find("insertgroup"), TILECMD_INSERTGROUP);
    // WAIT belongs to the script runner and is no entry of the command table.
    EXPECT_EQ(CTileCommands::find("WAIT"), -1);

    CTileGroup* complex = group("Complex_Hut", nullptr);
    group("x", complex);
    CTileGroup* script = group("s", complex);
    RecordingHost host;
    host.context.colourCode = 0x45;
    EXPECT_TRUE(CTileCommands::execute(host, *script, "INSERTGROUPBUILD Complex_*/x", 0));
    EXPECT_TRUE(CTileCommands::execute(host, *script, "INSERTGROUPCUSTOMCOLOR Complex_*/x", 0));
    EXPECT_TRUE(CTileCommands::execute(host, *script, "FADEOUTGROUP Complex_*/x 40", 0));
    EXPECT_TRUE(CTileCommands::execute(host, *script, "FLASH", 0));
    EXPECT_FALSE(CTileCommands::execute(host, *script, "INSERTGROUP Complex_*/missing", 0));
    EXPECT_FALSE(CTileCommands::execute(host, *script, "JUMP", 0));
    // Four commands succeed but only three reach the host: FLASH returns true without a call, and
    // the two failures leave none.
    ASSERT_EQ(host.calls.size(), 3u);
    EXPECT_EQ(host.calls[0].overrideEffect, kTileEffectBuild);
    // Only the low digit of colour code 0x45 is used, giving 0xFF85.
    EXPECT_EQ(host.calls[1].overrideEffect, 0x05 | 0xFF80);
    EXPECT_EQ(host.calls[2].duration, 40);
}

}  // namespace
}  // namespace zq
