// Tests of tile objects on a stand-in map: the first frame is placed at the object's cell, a
// kind-2 object opens only at a 2000 ms check that finds its area occupied, stays open while it is
// occupied and closes at the first check that finds it free; loops start at once. Growing tile
// groups take their 32 steps over their duration.
#include "map/level/leveldata.h"
#include "map/level/levelmap.h"
#include "map/tilegroups/tilegroup.h"
#include "map/tiles/tile.h"
#include "objects/placed/tileobjects.h"
#include "objects/tests/objecttestworld.h"
#include "objects/world/objectcreation.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

using namespace zq;

namespace {

constexpr int16_t kDoor = 1;
constexpr int32_t kTick = 100;

class RecordingMap final : public ITileObjectMap {
public:
    void setTile(_TILE* tile, int32_t column, int32_t row, int32_t) override { log("set", tile, column, row); }
    void clearTile(_TILE* tile, int32_t column, int32_t row) override { log("clear", tile, column, row); }
    void replaceTile(_TILE*, _TILE* to, int32_t column, int32_t row) override { log("replace", to, column, row); }
    bool occupied(int32_t column16, int32_t row16, int32_t columns, int32_t rows) override
    {
        area = {column16, row16, columns, rows};
        ++checks;
        return taken;
    }

    std::vector<std::string> calls;
    std::array<int32_t, 4> area{};
    int32_t checks = 0;
    bool taken = false;
    const std::array<_TILE, 3>* frames = nullptr;

private:
    void log(const char* what, const _TILE* tile, int32_t column, int32_t row)
    {
        const auto frame = frames ? int32_t(tile - frames->data()) : -1;
        calls.push_back(std::string(what) + " " + std::to_string(frame) + " @" + std::to_string(column) + "," +
                        std::to_string(row));
    }
};

class TileObjectTest : public test::ObjectWorldTest {
protected:
    void SetUp() override
    {
        ObjectWorldTest::SetUp();
        test::TypeTable().set(kDoor, 98, {1}).set(kDoor, 115, {1, 2, 100}).load();
        for (_TILE& tile : frames) {
            tile.width = 64;
            tile.height = 64;
            group.addTile(&tile);
        }
        map.frames = &frames;
    }
    void TearDown() override
    {
        world().deleteAllObjects();
        ObjectWorldTest::TearDown();
    }
    _OBJECT* door(int16_t kind)
    {
        _OBJECT* o = createMainObject(world(), 0, kDoor, 320, 256);
        writeRecordView<int16_t>(*o, kTileKind, kind);
        writeRecordView<int16_t>(*o, kTileSpeed, 100);
        return o;
    }
    int16_t shown(const _OBJECT& o) { return readRecordView<int16_t>(o, kTileShownFrame); }

    std::array<_TILE, 3> frames{};
    CTileGroup group{"door"};
    RecordingMap map;
};

TEST_F(TileObjectTest, TheFirstFrameGoesToTheObjectsCellAndTheObjectRuns)
{
    _OBJECT* o = door(2);
    runTileObject(*o, group, map, kTick);
    // (320 - 64 / 2) / 32, (256 - 64 / 2) / 32.
    EXPECT_EQ(map.calls, (std::vector<std::string>{"set 0 @9,7"}));
    EXPECT_EQ(o->sState, 3);
    EXPECT_EQ(o->sAnchorX, 0);
    // Moved by a cell: cleared there, set here.
    o->fSubX += 32.0f;
    map.calls.clear();
    runTileObject(*o, group, map, kTick);
    EXPECT_EQ(map.calls, (std::vector<std::string>{"clear 0 @9,7", "set 0 @10,7"}));
}

TEST_F(TileObjectTest, AnOnDemandTileObjectStaysOpenWhileItsAreaIsOccupied)
{
    _OBJECT* o = door(2);
    runTileObject(*o, group, map, kTick);
    o->lCounter = 0;  // checks every 2000 ms of standing still from here
    struct Step {
        int32_t ms;      // time run, in 100 ms ticks
        bool taken;      // the area during that time
        int16_t frame;   // the frame on the map afterwards
    };
    const Step steps[] = {
        {1900, true, 0},   // no check yet: closed
        {500, true, 2},    // the check at 2000 opens it: 0, 1, 2
        {4000, true, 2},   // two checks while occupied: open
        {1000, false, 2},  // freed, but no check yet
        {2000, false, 0},  // the next check closes it
        {4000, false, 0},  // stays closed
    };
    int32_t checks = 0;
    for (const Step& s : steps) {
        map.taken = s.taken;
        for (int32_t t = 0; t < s.ms; t += kTick)
            runTileObject(*o, group, map, kTick);
        EXPECT_EQ(shown(*o), s.frame) << "after a step of " << s.ms;
        EXPECT_GE(map.checks, checks);
        checks = map.checks;
    }
    // The area: twice the cell, the group's size in 16-unit cells.
    EXPECT_EQ(map.area, (std::array<int32_t, 4>{18, 14, 4, 4}));
}

TEST_F(TileObjectTest, ALoopingTileObjectAnimatesWithoutChecks)
{
    _OBJECT* o = door(0);
    std::vector<int16_t> seen;
    for (int32_t i = 0; i < 6; ++i) {
        runTileObject(*o, group, map, kTick);
        seen.push_back(shown(*o));
    }
    EXPECT_EQ(map.checks, 0);
    // The map takes the frame the channel reached by the turn before.
    EXPECT_EQ(seen, (std::vector<int16_t>{0, 0, 1, 2, 0, 1}));
}

}  // namespace

namespace {

class TileGroupGrowthTest : public test::ObjectWorldTest {
protected:
    void TearDown() override
    {
        world().deleteAllObjects();
        ObjectWorldTest::TearDown();
    }
};

TEST_F(TileGroupGrowthTest, AGroupGrowsInThirtyTwoStepsOverItsDurationAndTheObjectGoes)
{
    CLevelMap map;
    CLevelData level{map};
    level.create(256, 256, 1);
    CTileGroup group("growing");
    struct Case {
        int32_t duration;
        int32_t frames;   // 100 ms frames run
        int16_t steps;    // steps taken
        bool gone;
    };
    const Case cases[] = {
        {3200, 10, 10, false},  // a step every 100 ms
        {3200, 32, 32, true},
        {6400, 32, 16, false},  // a step every 200 ms
        {31, 100, 0, false},    // a period below 1 ms: nothing happens
    };
    for (const Case& c : cases) {
        _OBJECT* o = createTileGroupGrowth(world(), group, 64, 96, c.duration, 0);
        ASSERT_NE(o, nullptr);
        EXPECT_EQ(o->sGroup, 0);
        for (int32_t i = 0; i < c.frames && !o->bDeleted; ++i)
            runTileGroupGrowth(*o, &group, level, 100);
        EXPECT_EQ(readRecordView<int16_t>(*o, kGrowthStep), c.steps) << c.duration;
        EXPECT_EQ(o->bDeleted != 0, c.gone) << c.duration;
    }
    // Without its group the object goes at once.
    _OBJECT* lost = createTileGroupGrowth(world(), group, 64, 96, 3200, 0);
    runTileGroupGrowth(*lost, nullptr, level, 100);
    EXPECT_TRUE(lost->bDeleted);
}

}  // namespace
