// Tests of the default drawing handlers and the test unit's: the screen margins, the large-object
// and extra steps, effects of objects not built yet, the launch delay of shots, and nothing drawn
// on a dedicated server.
#include "behaviour/drawing/objectdrawsteps.h"
#include "behaviour/handlers/defaulthandlers.h"
#include "behaviour/handlers/handlers.h"
#include "behaviour/weapons/shotlaunch.h"
#include "commands/tests/fakeshell.h"
#include "objects/tests/objecttestworld.h"
#include "objects/world/objectcreation.h"
#include "zqgen_lib/time/gametime.h"

#include <gtest/gtest.h>

#include <string>

using namespace zq;
using zq::test::ObjectWorldTest;
using zq::test::TypeTable;

namespace {

// Runs drawing handlers against a recorder that stands in for the real drawing steps and turns
// each call into a word, so a test compares one string such as "layer draw effects" for both the
// choice and the order of steps. An empty string means nothing was drawn. The fixture loads a
// small type table (column 98 holds the class) and installs the recorder and a fake shell with a
// fixed view through global pointers, which TearDown takes back.
constexpr int16_t kBuilding = 1;    // class 4
constexpr int16_t kLarge = 2;       // class 4, large (column 96)
constexpr int16_t kLargeExtra = 3;  // class 5, large with the extra drawing (column 107)
constexpr int16_t kUnit = 4;        // class 3
constexpr int16_t kLargeUnit = 5;   // class 3, large
constexpr int16_t kShot = 6;        // class 2, launch delay 300 ms
constexpr int16_t kEffect = 7;      // class 6
// Bit of lObjAttribs3 that makes the default handlers leave out the effects step.
constexpr uint32_t kNotBuilt = 1u << 22;

// The view is 800 x 600 at the origin; the right edge is x = 800.
constexpr int16_t kRightEdge = 800;
// Halfway down the view, so only x decides whether an object counts as on screen.
constexpr int16_t kMidY = 300;

class StepRecorder : public IObjectDrawSteps {
public:
    void layer(_OBJECT*) override { add("layer"); }
    // The direction handed over must be the object's drive direction. Any other is recorded as
    // "effects?", which fails the string comparison without a check of its own in each test.
    void effects(_OBJECT* object, int16_t direction) override
    {
        add(direction == object->sDriveDirection ? "effects" : "effects?");
    }
    void draw(_OBJECT*) override { add("draw"); }
    void drawLarge(_OBJECT*) override { add("large"); }
    void drawExtra(_OBJECT*) override { add("extra"); }

    std::string steps;

private:
    void add(const char* step)
    {
        if (!steps.empty())
            steps += ' ';
        steps += step;
    }
};

class DrawHandlerTest : public ObjectWorldTest {
protected:
    void SetUp() override
    {
        ObjectWorldTest::SetUp();
        TypeTable()
            .set(kBuilding, 98, {4})
            .set(kLarge, 98, {4})
            .set(kLarge, 96, {1})
            .set(kLargeExtra, 98, {5})
            .set(kLargeExtra, 96, {1})
            .set(kLargeExtra, 107, {1})
            .set(kUnit, 98, {3})
            .set(kLargeUnit, 98, {3})
            .set(kLargeUnit, 96, {1})
            .set(kShot, 98, {2})
            .set(kShot, kColLaunchDelay, {300})
            .set(kEffect, 98, {6})
            .load();
        // Large enough for the objects placed furthest out, at x = 1700.
        world().createSectorGrids(4096, 4096);
        shell.gameView = {0, 0, 800, 600};
        installGameShell(&shell);
        setObjectDrawSteps(&recorder);
        setGameTime(1000);
    }
    // Objects go first, while the shell and recorder are still installed. Both are members of the
    // fixture, so the global pointers must be cleared before it is destroyed.
    void TearDown() override
    {
        world().deleteAllObjects();
        setObjectDrawSteps(nullptr);
        installGameShell(nullptr);
        setGameTime(0);
        ObjectWorldTest::TearDown();
    }
    // The steps one call of the handler takes for a new object of the type at (x, y).
    std::string stepsOf(DrawHandler* handler, int16_t type, int16_t x, uint32_t attribs3 = 0)
    {
        _OBJECT* object = createMainObject(world(), 1, type, x, kMidY);
        EXPECT_NE(object, nullptr);
        // The helper returns a string, so it cannot use ASSERT, which needs a void function. The
        // text returned here matches no expected list and fails the caller's comparison.
        if (!object)
            return "no object";
        object->lObjAttribs3 |= attribs3;
        // Drops what earlier calls recorded, so the result holds this one call's steps.
        recorder.steps.clear();
        handler(object);
        return recorder.steps;
    }

    test::FakeShell shell;
    StepRecorder recorder;
};

TEST_F(DrawHandlerTest, BuildingsDrawWithinTheirMarginLargeOnesWithinTheWiderOne)
{
    struct Case {
        int16_t type;
        int16_t x;
        uint32_t attribs3;
        const char* steps;
    };
    // Each margin is bracketed from both sides: a large building still draws 700 past the edge but
    // not at 900, an ordinary one at 100 but not at 200. The extra step needs column 107 and comes
    // before the effects.
    const Case cases[] = {
        {kLarge, kRightEdge + 700, 0, "layer large effects"},
        {kLarge, kRightEdge + 900, 0, ""},
        {kLargeExtra, kRightEdge + 700, 0, "layer large extra effects"},
        {kLargeExtra, kRightEdge + 700, kNotBuilt, "layer large extra"},
        {kBuilding, kRightEdge + 100, 0, "layer effects"},
        {kBuilding, kRightEdge + 200, 0, ""},
        {kBuilding, 400, kNotBuilt, "layer"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(stepsOf(&DrawDefault, c.type, c.x, c.attribs3), c.steps) << c.type << " at " << c.x;
}

TEST_F(DrawHandlerTest, TheDefaultDrawingShowsTheObjectFullyEvenOffScreen)
{
    _OBJECT* object = createMainObject(world(), 1, kBuilding, kRightEdge + 500, kMidY);
    ASSERT_NE(object, nullptr);
    object->fFade = 0.0f;
    DrawDefault(object);
    // The fade is set even though no step ran, so it does not depend on the test against the view.
    EXPECT_EQ(object->fFade, 1.0f);
    EXPECT_EQ(recorder.steps, "");
}

TEST_F(DrawHandlerTest, ASmallBuildingIsShownFullyAndDrawsItsPartsOnScreen)
{
    // Unlike DrawDefault, this handler also takes the draw step, between layer and effects; the
    // margin at the right edge is bracketed by the same 100 and 200.
    EXPECT_EQ(stepsOf(&DrawSmallBuilding, kBuilding, 400), "layer draw effects");
    EXPECT_EQ(stepsOf(&DrawSmallBuilding, kBuilding, 400, kNotBuilt), "layer draw");
    EXPECT_EQ(stepsOf(&DrawSmallBuilding, kBuilding, kRightEdge + 100), "layer draw effects");
    EXPECT_EQ(stepsOf(&DrawSmallBuilding, kBuilding, kRightEdge + 200), "");

    // Its parts' colours are scaled by the fade, so a new building (fade 0) must be shown at once.
    _OBJECT* object = createMainObject(world(), 1, kBuilding, 400, kMidY);
    ASSERT_NE(object, nullptr);
    object->fFade = 0.0f;
    DrawSmallBuilding(object);
    EXPECT_EQ(object->fFade, 1.0f);
}

TEST_F(DrawHandlerTest, UnitsShowEffectsThenLayerThenTheirParts)
{
    EXPECT_EQ(stepsOf(&DrawDefaultClass3, kUnit, 400), "effects layer draw");
    EXPECT_EQ(stepsOf(&DrawDefaultClass3, kLargeUnit, 400), "effects layer draw large");
    EXPECT_EQ(stepsOf(&DrawDefaultClass3, kUnit, 400, kNotBuilt), "layer draw");
    EXPECT_EQ(stepsOf(&DrawDefaultClass3, kUnit, kRightEdge + 100), "effects layer draw");
    // For units, being large adds a step but no wider margin: nothing is drawn at 200 past the
    // edge, where a large building would still show.
    EXPECT_EQ(stepsOf(&DrawDefaultClass3, kLargeUnit, kRightEdge + 200), "");
}

TEST_F(DrawHandlerTest, EffectsAndTheTestUnitDrawOnScreenOnly)
{
    EXPECT_EQ(stepsOf(&DrawDefaultClass6, kEffect, 400), "layer draw");
    EXPECT_EQ(stepsOf(&DrawDefaultClass6, kEffect, kRightEdge + 200), "");
    EXPECT_EQ(stepsOf(&DrawTestUnit, kUnit, 400), "effects layer draw");
    // The test unit's handler does not look at the not-built bit, so its effects appear where
    // DrawDefaultClass3 leaves them out.
    EXPECT_EQ(stepsOf(&DrawTestUnit, kUnit, 400, kNotBuilt), "effects layer draw");
    EXPECT_EQ(stepsOf(&DrawTestUnit, kUnit, kRightEdge + 200), "");
}

TEST_F(DrawHandlerTest, AShotIsDrawnOnceItsLaunchDelayIsOverAndNotInState22)
{
    _OBJECT* shot = createMainObject(world(), 1, kShot, 400, kMidY);
    ASSERT_NE(shot, nullptr);
    shot->sState = 3;
    // No tick has counted yet, so the shot is still within its delay and stays undrawn although it
    // is in view.
    DrawDefaultClass2(shot);
    EXPECT_EQ(recorder.steps, "");
    // Ticks of 100 ms: ready in the third, and the counter stays at the delay.
    for (int32_t tick = 1; tick <= 4; ++tick) {
        advanceGameTime(100);
        // The counter goes 100, 200, 300 and reaches the delay in the third tick. The fourth still
        // answers true without counting on, which the check for 300 after the loop confirms.
        EXPECT_EQ(do_shot_tickLaunchDelay(shot, true), tick >= 3) << tick;
    }
    EXPECT_EQ(shot->lCounter, 300);
    DrawDefaultClass2(shot);
    EXPECT_EQ(recorder.steps, "layer draw");

    recorder.steps.clear();
    // The delay is over and the shot is in view, so the state alone keeps it from being drawn.
    shot->sState = 22;
    DrawDefaultClass2(shot);
    EXPECT_EQ(recorder.steps, "");
}

TEST_F(DrawHandlerTest, ALaunchDelayOfZeroIsOverAtOnceAndWithoutAdvanceNothingCounts)
{
    _OBJECT* shot = createMainObject(world(), 1, kShot, 400, kMidY);
    _OBJECT* effect = createMainObject(world(), 1, kEffect, 400, kMidY);
    ASSERT_TRUE(shot && effect);
    advanceGameTime(500);
    // 500 ms have passed, more than the delay of 300, but without the advance flag they are not
    // added and the shot is still waiting.
    EXPECT_FALSE(do_shot_tickLaunchDelay(shot, false));
    EXPECT_EQ(shot->lCounter, 0);
    EXPECT_TRUE(do_shot_tickLaunchDelay(effect, false));  // its type has no delay
}

TEST_F(DrawHandlerTest, NothingIsDrawnOrFadedOnADedicatedServer)
{
    shell.dedicated = true;
    for (DrawHandler* handler : {&DrawDefault, &DrawDefaultClass2, &DrawDefaultClass3, &DrawDefaultClass6,
                                 &DrawTestUnit}) {
        // Placed well inside the view, so only the dedicated flag can keep the steps away.
        _OBJECT* object = createMainObject(world(), 1, kLarge, 400, kMidY);
        ASSERT_NE(object, nullptr);
        // Neither 0 nor 1, so a handler that set the fade to either would be noticed.
        object->fFade = 0.5f;
        handler(object);
        EXPECT_EQ(object->fFade, 0.5f);
    }
    EXPECT_EQ(recorder.steps, "");
}

}  // namespace
