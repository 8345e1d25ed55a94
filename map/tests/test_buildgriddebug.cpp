// Tests of the building grid's debug overlay: which cells it marks where, and what it draws.
#include <gtest/gtest.h>

#include <vector>

#include "gfx/engine/gfxcache.h"
#include "gfx/engine/gfxpipecmd.h"
#include "gfx/tests/enginetest.h"
#include "map/buildgrid/buildgriddebug.h"
#include "map/buildgrid/buildinggrid.h"

namespace zq {
namespace {

TEST(BuildGridDebug, MarksTheVisibleCornerPoints)
{
    CBuildingGrid grid;
    grid.create(256, 128);  // 5 x 5 cells of 64 x 32
    grid.cells().set(1, 1, 7);
    using Marks = std::vector<BuildGridMark>;
    // Column 0's point lies 60 left of the screen; the outlines reach 5 beyond it.
    EXPECT_EQ(bgridDebugMarks(grid, 60, 0, 100, 40), (Marks{{4, 0, -1}, {68, 0, -1}, {4, 32, 7}, {68, 32, -1}}));
    EXPECT_EQ(bgridDebugMarks(grid, 1000, 1000, 100, 40), Marks{});
    CBuildingGrid none;
    EXPECT_EQ(bgridDebugMarks(none, 0, 0, 100, 40), Marks{});
}

class BuildGridDebugDrawing : public test::NullEngineTest {};

TEST_F(BuildGridDebugDrawing, OutlinesInBlueAndRedAndTheValue)
{
    engine->gfxCachesCreate(2, GFXCACHE_NORMAL, 256, 256);
    CBuildingGrid grid;
    grid.create(64, 32);  // 2 x 2 cells
    grid.cells().set(1, 1, 12);
    engine->beginPipe();
    bgridDrawDebug(*engine, grid, nullptr, -10, -10);
    engine->endPipe();
    std::vector<std::string> frames;
    uint32_t color = 0;
    int32_t texts = 0;
    for (const CGfxPipeCmd* c : engine->pipe()) {
        if (c->sOpcode == GFXOP_SETCOLOR)
            color = uint32_t(c->lParamA);
        if (c->sOpcode == GFXOP_DRAWFRAME)
            frames.push_back(std::to_string(color == kBuildGridCellColor ? 3 : 5) + "@" + std::to_string(c->sX) + "," +
                             std::to_string(c->sY) + " " + std::to_string(c->sW));
        texts += c->sOpcode == GFXOP_DRAWTEXT;
    }
    engine->gfxCachesUnlock();
    engine->clearPipe();
    EXPECT_EQ(frames, (std::vector<std::string>{"3@7,7 7", "3@71,7 7", "3@7,39 7", "3@71,39 7", "5@69,37 11"}));
    EXPECT_EQ(texts, 1);
}

}  // namespace
}  // namespace zq
