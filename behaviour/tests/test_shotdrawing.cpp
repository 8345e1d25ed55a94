// Tests of the shot drawings on the null device: test shots fill their two squares on the shot's
// screen point (map point lifted by its height, less the view) opaque, with the
// overlay's marks only when asked; tracers stay hidden when the shot says so or has hardly left the muzzle.
#include "behaviour/developer/devvariables.h"
#include "behaviour/handlers/handlers.h"
#include "behaviour/handlers/shotdrawing.h"
#include "behaviour/tests/objectdrawworld.h"
#include "gfx/engine/gfxpipecmd.h"
#include "gfx/gameengine/gfxenginebrimel.h"
#include "objects/impact/shotviews.h"
#include "objects/processing/objectprocessing.h"
#include "objects/tests/objecttestworld.h"
#include "objects/world/objectcreation.h"
#include "zqgapi_lib/zqgapi_bm.h"
#include "zqgapi_lib/gapireport.h"
#include "zqgen_lib/itemdb/handlertable.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace zq;

namespace {

constexpr int16_t kShot = 1;

struct Rect {
    int32_t x, y, w, h;
    bool operator==(const Rect&) const = default;
};

class ShotDrawingTest : public test::ObjectWorldTest {
protected:
    void SetUp() override
    {
        ObjectWorldTest::SetUp();
        test::TypeTable().set(kShot, 98, {2}).load();
        gapiSetReportSink([](const std::string&) {});
        engine = std::make_unique<CGfxEngineBrimel>(std::make_unique<zqgapi_bm_null>());
        ASSERT_EQ(engine->init(nullptr, false, 800, 600, 0, 0, false, 32, 1), 0);
        engine->setViewportFull();
    }
    void TearDown() override
    {
        engine.reset();
        gapiSetReportSink(nullptr);
        ResetDevVariables();
        world().deleteAllObjects();
        ObjectWorldTest::TearDown();
    }
    // The rectangles one drawing records.
    template <typename Draw>
    std::vector<Rect> rects(Draw&& draw)
    {
        engine->beginPipe();
        draw();
        std::vector<Rect> out;
        for (const CGfxPipeCmd* cmd : engine->pipe())
            if (cmd->sOpcode == GFXOP_DRAWRECT)
                out.push_back({cmd->sX, cmd->sY, cmd->sW, cmd->sH});
        const size_t commands = engine->pipe().size();
        engine->endPipe();
        engine->clearPipe();
        recorded = commands;
        return out;
    }
    // A flying shot at the map point (x, y) at the height.
    _OBJECT* shotAt(int16_t x, int16_t y, float height)
    {
        _OBJECT* shot = createMainObject(world(), 1, kShot, x, y);
        shot->fHeight = height;
        shot->fFlight[0] = float(x);
        shot->fFlight[1] = 2.0f * float(y);
        shot->fFlight[2] = height;
        shot->fFlown = 100.0f;
        return shot;
    }

    std::unique_ptr<CGfxEngineBrimel> engine;
    size_t recorded = 0;
};

TEST_F(ShotDrawingTest, ATestShotDrawsTwoSquaresOnItsScreenPoint)
{
    const GameView view{100, 50, 800, 600};
    // Map point (400, 300.5) at height 117.6: screen (300, 150).
    _OBJECT* shot = shotAt(400, 300, 117.6f);
    shot->fSubY += 0.5f;
    const std::vector<Rect> drawn = rects([&] { drawTestShot(*engine, view, shot); });
    EXPECT_EQ(drawn, (std::vector<Rect>{{294, 144, 12, 12}, {297, 147, 6, 6}}));
    // Filled opaque, whatever blend the object drawn before left set.
    engine->setBlendFx(4);
    engine->beginPipe();
    drawTestShot(*engine, view, shot);
    int32_t blendAtFirstSquare = -1;
    int32_t blend = -1;
    for (const CGfxPipeCmd* cmd : engine->pipe()) {
        if (cmd->sOpcode == GFXOP_SETBLENDFX)
            blend = int32_t(cmd->lParamA);
        if (cmd->sOpcode == GFXOP_DRAWRECT && blendAtFirstSquare < 0)
            blendAtFirstSquare = blend;
    }
    engine->endPipe();
    engine->clearPipe();
    EXPECT_EQ(blendAtFirstSquare, 110);
    // The overlay's position marks add the ground point (300, 250 on screen).
    SetDevVariable(515, 1);
    const std::vector<Rect> marked = rects([&] { drawTestShot(*engine, view, shot); });
    ASSERT_EQ(marked.size(), 3u);
    EXPECT_EQ(marked[2], (Rect{299, 249, 2, 2}));
}

TEST_F(ShotDrawingTest, TracersHideWhileTheShotSaysSoOrIsStillAtTheMuzzle)
{
    const GameView view{0, 0, 800, 600};
    _OBJECT* shot = shotAt(400, 300, 10.0f);
    writeRecordView<int16_t>(*shot, kShotHidden, 1);
    rects([&] { drawMGShot(*engine, view, shot); });
    EXPECT_EQ(recorded, 0u);
    writeRecordView<int16_t>(*shot, kShotHidden, 0);
    shot->fFlown = 30.0f;
    rects([&] { drawMGShot(*engine, view, shot); });
    EXPECT_EQ(recorded, 0u);
    // Past the muzzle the draw layer is set even while no tracer mesh is loaded.
    shot->fFlown = 31.0f;
    rects([&] { drawMGShot(*engine, view, shot); });
    EXPECT_GT(recorded, 0u);
}

TEST_F(ShotDrawingTest, TracersStreakOverTheWayOfOneTickAtTheirTypesSpeed)
{
    // speed (column 2) -> scale of the 10-pixel tracer mesh
    const struct {
        int32_t speed;
        float scale;
    } cases[] = {{0, 1.0f}, {100, 1.0f}, {250, 1.0f}, {600, 2.4f}, {1000, 4.0f}, {3000, 4.0f}};
    for (const auto& c : cases) {
        test::TypeTable().set(kShot, 98, {2}).set(kShot, 2, {c.speed}).load();
        _OBJECT* shot = shotAt(400, 300, 10.0f);
        EXPECT_FLOAT_EQ(tracerScale(*shot), c.scale) << c.speed;
    }
}

}  // namespace

namespace {

// The little missile through the program's drawing of the object lists: its Draw handler shows the
// sprite of its aim direction in the world's pass (the draw list with the mask flag) only.
class LittleMissileDrawingTest : public ShotDrawingTest {
protected:
    void SetUp() override
    {
        ShotDrawingTest::SetUp();
        if (HasFatalFailure())
            return;
        draw.install(*engine);
        auto* sprites = new CPureGfxList;
        for (size_t k = 0; k < 32; ++k)
            sprites->setAt(k, test::solidSprite(8, 8, uint16_t(0x10 + k)));
        ASSERT_TRUE(g_resGfx.add("SHOT_MISSILE", sprites));
    }
    void TearDown() override
    {
        world().deleteAllObjects();
        draw.uninstall();
        ShotDrawingTest::TearDown();
    }
    // The sprites one drawing of the world's draw list records, at their screen points.
    std::vector<std::pair<int32_t, int32_t>> drawn(bool mask)
    {
        engine->beginPipe();
        drawObjectList(world(), &world().drawList, mask);
        std::vector<std::pair<int32_t, int32_t>> at;
        for (const CGfxPipeCmd* cmd : engine->pipe())
            if (cmd->sOpcode == GFXOP_DRAWPUREGFX)
                at.emplace_back(cmd->sX, cmd->sY);
        engine->endPipe();
        engine->clearPipe();
        return at;
    }

    test::ObjectDrawWorld draw;
};

TEST_F(LittleMissileDrawingTest, TheMissileShowsInTheWorldsPassOnly)
{
    _OBJECT* missile = createMainObject(world(), 1, kShot, 400, 300);
    missile->fHeight = 117.6f;
    missile->sAimDirection = 5;
    missile->hDraw = uint32_t(handlerTable().add(HandlerKind::Draw, &DrawLittleMissile, "DrawLittleMissile"));
    EXPECT_EQ(currentDrawPass(), -1);
    EXPECT_EQ(drawn(true).size(), 1u) << "the world's objects: pass 1";
    EXPECT_TRUE(drawn(false).empty()) << "pass 0 draws no missile";
    EXPECT_EQ(currentDrawPass(), -1) << "outside a drawing";
}

}  // namespace
