// The ground overlays: the min-tile layers at a map point and their info text, the overlay drawn on
// the null device, and nothing drawn while the variables are off.
#include <gtest/gtest.h>

#include <string>

#include "app/devtools/devoverlaysmap.h"
#include "behaviour/developer/devvariables.h"
#include "gfx/engine/gfxcache.h"
#include "gfx/engine/gfxpipecmd.h"
#include "gfx/tests/enginetest.h"
#include "map/level/currentlevel.h"
#include "map/level/leveldata.h"
#include "map/level/levelmap.h"

namespace zq {
namespace {

class DevOverlaysMap : public test::NullEngineTest {
protected:
    void SetUp() override
    {
        NullEngineTest::SetUp();
        engine->gfxCachesCreate(2, GFXCACHE_NORMAL, 256, 256);
        level.create(128, 64, 3);  // 4 x 2 cells
        level.layer(0).setCell(1, 1, 5, 3);
        level.layer(1).setCell(1, 1, 700, 0);
        level.layer(2).setCell(2, 1, 9, 1);  // layer 1 is empty there: not counted
    }
    void TearDown() override
    {
        g_devVars = DevVariables();
        setCurrentLevelData(nullptr);
        NullEngineTest::TearDown();
    }

    template <class Draw>
    int32_t recorded(Draw draw)
    {
        engine->beginPipe();
        draw();
        engine->endPipe();
        int32_t n = 0;
        for (const CGfxPipeCmd* c : engine->pipe())
            n += c->sOpcode >= GFXOP_DRAWRECT;
        engine->gfxCachesUnlock();
        engine->clearPipe();
        return n;
    }

    CLevelMap map;
    CLevelData level{map};
};

TEST_F(DevOverlaysMap, LayersAtAPointAndTheirText)
{
    struct Case {
        int32_t x, y;
        const char* text;
    };
    const Case cases[] = {
        {40, 40,
         "\\BMinTile-Info                 ;\\b;Layers@Mouse (1/1): 2;tot.Layers: 3;m:    5,  700,;e:    3,    0,;a: "
         "0000, 0000,"},
        {70, 40, "\\BMinTile-Info                 ;\\b;Layers@Mouse (2/1): 0;tot.Layers: 3;m:;e:;a:"},
        {-5, 40, "\\BMinTile-Info                 ;\\b;Layers@Mouse (-1/1): 0;tot.Layers: 3;m:;e:;a:"},
        {5000, 40, "\\BMinTile-Info                 ;\\b;Layers@Mouse (156/1): 0;tot.Layers: 3;m:;e:;a:"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(minTileInfoText(minTileInfoAt(level, c.x, c.y)), c.text) << c.x;
}

TEST_F(DevOverlaysMap, DrawnOnlyWhileSwitchedOn)
{
    setCurrentLevelData(&level);
    EXPECT_EQ(recorded([&] { drawMinTileInfoOverlay(*engine); }), 0);
    EXPECT_EQ(recorded([&] { drawBuildGridOverlay(*engine); }), 0);
    g_devVars.minTileInfo = 1;
    // The panel, two swatches, "lo", the text box and a count on each of the 8 cells.
    EXPECT_GE(recorded([&] { drawMinTileInfoOverlay(*engine, level, 40, 40, 0, 0); }), 1 + 2 + 1 + 8);
    EXPECT_GT(recorded([&] { drawMinTileInfoOverlay(*engine); }), 0);
    g_devVars.buildingGridOverlay = 1;
    EXPECT_GT(recorded([&] { drawBuildGridOverlay(*engine); }), 0);
}

}  // namespace
}  // namespace zq
