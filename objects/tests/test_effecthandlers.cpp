// Tests of the effect objects on the null device: timed rectangles fade to their end colour and
// go, squares at their end go undrawn, repeating lines stay, floating texts climb and go, the
// effect layer makes effects without touching the game's generator (none on a dedicated server),
// and destination markers fade out over 3 seconds while type 72 never goes.
#include "behaviour/effects/effectspawner.h"
#include "behaviour/handlers/handlers.h"
#include "behaviour/handlers/specialdrawing.h"
#include "commands/tests/fakeshell.h"
#include "gfx/engine/gfxpipecmd.h"
#include "gfx/gameengine/gfxenginebrimel.h"
#include "objects/effects/effectfields.h"
#include "objects/effects/effecthandlers.h"
#include "objects/tests/objecttestworld.h"
#include "objects/world/objectptrs.h"
#include "zqgapi_lib/gapireport.h"
#include "zqgapi_lib/zqgapi_bm.h"
#include "zqgen_lib/itemdb/handlertable.h"
#include "objects/world/objectcreation.h"
#include "zqgen_lib/time/gametime.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace zq;

namespace {

// Every run of a handler through frame() ages its effect by this much, so lifetimes turn into
// frame counts: a text of 2000 ms takes 20 runs, a ticker of 500 ms takes 5.
constexpr int32_t kFrameMs = 100;

// Colours keep the order in which the pipe received them, one entry per set-colour command, so a
// test can check both the value and that a run set no colour at all.
struct Drawn {
    std::vector<uint32_t> colors;
    int32_t shapes = 0;  // rectangles, frames, lines, circles, texts and meshes
};

// Runs the effect handlers against an engine on the null device and judges them by the commands
// left in the engine's pipe and by the state of the records. The shell is installed globally, so a
// test changes what the effect layer sees by changing the member.
class EffectHandlerTest : public test::ObjectWorldTest {
protected:
    void SetUp() override
    {
        ObjectWorldTest::SetUp();
        test::TypeTable().set(1, 98, {3}).load();
        // The empty sink swallows the engine's reports. It goes in before the engine is made and
        // comes out after the engine is destroyed, so reports from both ends of its life are
        // covered.
        gapiSetReportSink([](const std::string&) {});
        engine = std::make_unique<CGfxEngineBrimel>(std::make_unique<zqgapi_bm_null>());
        // A failure here ends SetUp and skips the test body, but TearDown still runs, so TearDown
        // must cope with a shell that was not installed yet.
        ASSERT_EQ(engine->init(nullptr, false, 800, 600, 0, 0, false, 32, 1), 0);
        engine->setViewportFull();
        shell.gameView = {100, 50, 800, 600};
        installGameShell(&shell);
    }
    void TearDown() override
    {
        // The objects go while the shell and the engine still exist. The global shell pointer is
        // cleared next, because the shell is a member of the fixture and dies with it.
        world().deleteAllObjects();
        installGameShell(nullptr);
        engine.reset();
        gapiSetReportSink(nullptr);
        ObjectWorldTest::TearDown();
    }
    // Built anew for each run, so a change to the shell's view or dedicated flag shows in the next
    // frame.
    EffectFrame frame() { return EffectFrame{*engine, shell.gameView, kFrameMs, shell.dedicated}; }
    // What one run of the routine records.
    template <typename Run>
    Drawn record(Run&& run)
    {
        // The pipe is opened before the run and read before it is ended and cleared. Without the
        // clearing, the commands of one frame would be counted again in the next, and the tests
        // that expect one shape per frame would fail.
        engine->beginPipe();
        run();
        Drawn d;
        for (const CGfxPipeCmd* cmd : engine->pipe()) {
            if (cmd->sOpcode == GFXOP_SETCOLOR)
                d.colors.push_back(uint32_t(cmd->lParamA));
            if (cmd->sOpcode >= 200 && cmd->sOpcode < 300)
                ++d.shapes;
        }
        engine->endPipe();
        engine->clearPipe();
        return d;
    }
    // Judges success by the object count instead of the result of addOtao: null means the used
    // list did not grow by exactly one, which is how the tests see a refused effect.
    _OBJECT* effectAt(uint16_t code, int16_t x, int16_t y, int32_t param = kOtaoNoParam)
    {
        const int32_t before = world().mainUsed.lObjectCnt;
        addOtao(x, y, code, param);
        return world().mainUsed.lObjectCnt == before + 1 ? newest() : nullptr;
    }

    // The newest record: the tail of the used list.
    _OBJECT* newest()
    {
        // Walks the whole list and keeps the last record visited; the callback returns 0 so that
        // the walk goes on. An empty list gives null. The result is the newest record only as long
        // as new records are added at the tail.
        _OBJECT* last = nullptr;
        forEachObjectPtr(&world().mainUsed, [&](_OBJECT* o) {
            last = o;
            return 0;
        });
        return last;
    }

    test::FakeShell shell;
    std::unique_ptr<CGfxEngineBrimel> engine;
};

TEST_F(EffectHandlerTest, ATimedRectangleFadesAtEachFrameThenDrawsItsEndColourAndGoes)
{
    _OBJECT* e = effectAt(kFxRect, 300, 200, 10);
    ASSERT_NE(e, nullptr);
    // Start colour first, end colour second, with alpha in the top byte. At t = 0.2 alpha is 255 *
    // 0.8 = 204 (CC), red 255 * 0.2 = 51 (33) and blue 204 (CC), which gives CC3300CC.
    setFxColors(*e, 0xFF0000FF, 0x00FF0000);
    struct Case {
        uint32_t color;
        bool gone;
    };
    // t = 0.2, 0.4, 0.6, 0.8, then 1.0: blue toward clear red, channel by channel.
    const Case cases[] = {{0xCC3300CC, false}, {0x99660099, false}, {0x66990066, false},
                          {0x33CC0033, false}, {0x00FF0000, true}};
    for (const Case& c : cases) {
        // With the parameter 10 the rectangle lasts five frames of 100 ms, which is why t moves by
        // 0.2 a frame.
        const Drawn d = record([&] { runTimedRectEffect(*e, frame(), true); });
        ASSERT_EQ(d.colors.size(), 1u);
        EXPECT_EQ(d.colors[0], c.color);
        EXPECT_EQ(d.shapes, 1);
        // The frame that reaches t = 1 both draws and marks the record deleted. Checking the mark
        // after each frame also shows that it does not come early.
        EXPECT_EQ(e->bDeleted != 0, c.gone);
    }
}

TEST_F(EffectHandlerTest, ATimedPrimitiveWithoutLifetimeGoesOnItsFirstFrame)
{
    _OBJECT* e = effectAt(kFxFrame, 300, 200);
    ASSERT_NE(e, nullptr);
    // For a timed primitive a lifetime of 0 is already over, so one frame ends it. A floating text
    // reads the same 0 as no end at all.
    setFxLifetime(*e, 0);
    runTimedRectEffect(*e, frame(), false);
    EXPECT_TRUE(e->bDeleted);
}

TEST_F(EffectHandlerTest, ASquareAtItsEndGoesUndrawn)
{
    _OBJECT* e = effectAt(kFxQuad, 300, 200);
    ASSERT_NE(e, nullptr);
    // A lifetime of exactly one frame makes the first run also the last. Unlike the timed
    // rectangle, a square checks its end before drawing, so neither a colour nor a shape reaches
    // the pipe.
    setFxLifetime(*e, kFrameMs);
    const Drawn d = record([&] { runQuadParticle(*e, frame()); });
    EXPECT_TRUE(e->bDeleted);
    EXPECT_EQ(d.shapes, 0);
    EXPECT_TRUE(d.colors.empty());
}

TEST_F(EffectHandlerTest, TickerEffectsGoWhenTheirTickerRunsOutUnlessItRepeats)
{
    struct Case {
        uint16_t code;
        bool repeat;
        bool goneAfterLife;
    };
    const Case cases[] = {{kFxLine, false, true}, {kFxLine, true, false}, {kFxCircle, false, true},
                          {kFxFrameTimed, true, false}};
    for (const Case& c : cases) {
        _OBJECT* e = effectAt(c.code, 300, 200);
        ASSERT_NE(e, nullptr);
        // Restarts the ticker with a known length, so that the result depends on the repeat flag
        // and not on what creation chose for each code.
        e->timers[0].start(500, c.repeat);
        // runTickerEffect is told the shape by its caller and not by the record, so the code is
        // translated here; what is neither line nor circle counts as a frame.
        const TickerShape shape = c.code == kFxLine     ? TickerShape::Line
                                  : c.code == kFxCircle ? TickerShape::Circle
                                                        : TickerShape::Frame;
        // Four frames make 400 ms, still short of the 500 ms ticker. The six frames after them
        // reach 1000 ms, so a ticker that does not repeat has run out while a repeating one has
        // started again.
        for (int32_t i = 0; i < 4; ++i) {
            const Drawn d = record([&] { runTickerEffect(*e, frame(), shape); });
            EXPECT_EQ(d.shapes, 1);
            EXPECT_FALSE(e->bDeleted);
        }
        // The frame that ends the ticker still draws.
        for (int32_t i = 0; i < 6; ++i)
            EXPECT_EQ(record([&] { runTickerEffect(*e, frame(), shape); }).shapes, 1);
        EXPECT_EQ(e->bDeleted != 0, c.goneAfterLife) << c.code;
        EXPECT_EQ(e->sDrawBias, 2048);
    }
}

TEST_F(EffectHandlerTest, AFloatingTextClimbsThirtyASecondAndGoesAfterTwoSeconds)
{
    // The count proves that a record was added before newest() is trusted to return the text and
    // not some older object.
    const int32_t before = world().mainUsed.lObjectCnt;
    addOtaoText(400, 300, "12");
    ASSERT_EQ(world().mainUsed.lObjectCnt, before + 1);
    _OBJECT* e = newest();
    ASSERT_NE(fxText(*e), nullptr);
    EXPECT_EQ(*fxText(*e), "12");
    EXPECT_EQ(fxLifetime(*e), 2000);
    for (int32_t i = 1; i <= 20; ++i) {
        runTextEffect(*e, frame());
        // 30 units a second are 3 units in a 100 ms frame, so the text starts at 300 and has
        // reached 240 by frame 20, the frame that deletes it.
        EXPECT_FLOAT_EQ(e->fSubY, 300.0f - 3.0f * float(i));
        EXPECT_EQ(e->bDeleted != 0, i == 20) << i;
    }
    // The text is released when the effect ends, while the record itself can still be read:
    // bDeleted is a mark, and the record stays in place for now.
    EXPECT_EQ(fxText(*e), nullptr);
    // Without a lifetime a text stays.
    addOtaoText(400, 300, "x");
    _OBJECT* stays = newest();
    // Fifty frames are 5000 ms, well past the 2000 ms a text gets by default, so only the cleared
    // lifetime can explain that it stays.
    setFxLifetime(*stays, 0);
    for (int32_t i = 0; i < 50; ++i)
        runTextEffect(*stays, frame());
    EXPECT_FALSE(stays->bDeleted);
}

TEST_F(EffectHandlerTest, TheEffectLayerBindsHandlersAndLeavesTheGameGeneratorAlone)
{
    struct Case {
        uint16_t code;
        DrawHandler* draw;
    };
    // Several codes share a handler: 8001 and 800B draw as sparks, 8009 and 800C as squares, and
    // 8007, 800A and 810F as meshes.
    const Case cases[] = {{0x8001, &drawSparkEffect},    {0x8002, &drawRectEffect},   {0x8003, &drawFrameEffectTimed},
                          {0x8004, &drawFrameEffect},    {0x8005, &drawTextEffect},   {0x8006, &drawLineEffect},
                          {0x8007, &drawMeshParticle},   {0x8009, &drawQuadParticle}, {0x800A, &drawMeshParticle},
                          {0x800B, &drawSparkEffect},    {0x800C, &drawQuadParticle}, {0x800D, &drawCircleEffect},
                          {0x810F, &drawMeshParticle}};
    // Taken before the thirteen effects are made and compared after them. An effect that drew from
    // this generator would shift every later number the game takes from it.
    const uint32_t generator = m_random.state();
    // Effects must not use up object keys either, or the keys of objects created later would
    // depend on which effects were shown.
    const int32_t key = world().keyCounter;
    for (const Case& c : cases) {
        _OBJECT* e = effectAt(c.code, 100, 100, 0x00010203);
        ASSERT_NE(e, nullptr) << c.code;
        EXPECT_EQ(effectCode(*e), c.code);
        EXPECT_TRUE(isEffectObject(*e));
        // Effects have no process handler. Their ageing happens in the draw handler, so an effect
        // that is not drawn does not age.
        EXPECT_EQ(e->hProcess, 0u);
        // The table stores its functions under one generic pointer type, so the expected handler
        // is cast to that type before the comparison.
        EXPECT_EQ(handlerTable().find(int32_t(e->hDraw))->function, reinterpret_cast<GenericHandler>(c.draw));
    }
    EXPECT_EQ(m_random.state(), generator);
    EXPECT_EQ(world().keyCounter, key);
    // A row (an attached particle) makes nothing yet; a dedicated server makes none at all.
    EXPECT_EQ(effectAt(300, 100, 100), nullptr);
    // The effect layer reads the flag through the installed shell, so the change works at once. It
    // needs no reset, as each test gets a new shell.
    shell.dedicated = true;
    EXPECT_EQ(effectAt(0x8002, 100, 100), nullptr);
    EXPECT_FALSE(addOtao(100, 100, 0x8002));
}

TEST_F(EffectHandlerTest, EffectsAgeAndGoWithoutTheirGraphics)
{
    // No "G3D_spark" or "Gen_WhiteCircle_Smooth" is loaded: the effects draw nothing and still go.
    _OBJECT* spark = effectAt(kFxSpark, 300, 200, 3);
    _OBJECT* glow = effectAt(kFxGlow, 300, 200, 3);
    ASSERT_NE(spark, nullptr);
    ASSERT_NE(glow, nullptr);
    int32_t frames = 0;
    // The limit of 100 frames turns an effect that never ends into a failed check instead of an
    // endless loop.
    while ((!spark->bDeleted || !glow->bDeleted) && frames < 100) {
        EXPECT_EQ(record([&] {
                      // Each effect is run only until it is deleted, since the two may end on
                      // different frames.
                      if (!spark->bDeleted)
                          runSparkEffect(*spark, frame());
                      if (!glow->bDeleted)
                          runMeshParticle(*glow, frame());
                  }).shapes,
                  0);
        ++frames;
    }
    EXPECT_TRUE(spark->bDeleted);
    EXPECT_TRUE(glow->bDeleted);
    EXPECT_LE(frames, 8);
}

TEST_F(EffectHandlerTest, ADestinationMarkerFadesOutOverThreeSecondsAndTypeSeventyTwoNeverGoes)
{
    _OBJECT* marker = createMainObject(world(), 1, 1, 300, 200);
    ASSERT_NE(marker, nullptr);
    // Creation may choose any first frame, so the advance is measured from here. It comes to 3000
    // / 66 = 45, which needs the rest of each 100 ms frame to be carried over: one step per call
    // would give only 30.
    const int16_t firstFrame = marker->sAnimFrames[0];
    // The loop makes 29 calls, up to 2900 ms, and the marker must survive them all; the call after
    // the loop completes the 3000 ms.
    for (int32_t ms = kFrameMs; ms < 3000; ms += kFrameMs) {
        drawDestinationMarker(*marker, *engine, shell.gameView, kFrameMs);
        ASSERT_FALSE(marker->bDeleted) << ms;
    }
    drawDestinationMarker(*marker, *engine, shell.gameView, kFrameMs);
    EXPECT_TRUE(marker->bDeleted);
    // The frame word advanced every 66 ms.
    EXPECT_EQ(marker->sAnimFrames[0], firstFrame + 3000 / 66);

    // The row for type 72 must be loaded before the object of that type is created.
    test::TypeTable().set(72, 98, {6}).load();
    _OBJECT* fixed = createMainObject(world(), 1, 72, 300, 200);
    ASSERT_NE(fixed, nullptr);
    setGameTime(0);
    for (int32_t i = 0; i < 100; ++i)
        DrawDestination(fixed);
    EXPECT_FALSE(fixed->bDeleted);
}

}  // namespace
