// The developer's shape test: with variable 515 at 2 the shape under the mouse's map position (the
// view's origin plus the pointer's screen position) is the one that shows its editing overlay.
#include "behaviour/developer/devvariables.h"
#include "behaviour/handlers/shapehandlers.h"
#include "commands/gameshell.h"
#include "commands/tests/fakeshell.h"
#include "gfx/gameengine/c3dshape.h"

#include <gtest/gtest.h>

namespace zq {
namespace {

TEST(ShapeTest, TheShapeUnderTheMouseShowsItsOverlayWhileTheTestIsOn)
{
    test::FakeShell shell;
    shell.gameView = GameView{1000, 500, 640, 480};
    IGameShell* before = &gameShell();
    installGameShell(&shell);
    C3DShapePatch shape;
    shape.buildGrid(2, 2, 64, 64);
    ASSERT_TRUE(shape.buildMesh(0));
    shape.sX = 1100;
    shape.sY = 600;
    struct Case {
        int16_t test;
        int32_t x, y;
        bool under;
    };
    const Case cases[] = {
        {2, 120, 120, true},   // map (1120, 620)
        {2, 163, 163, true},   // near the far corner
        {2, 170, 120, false},  // beside the shape
        {2, 20, 20, false},
        {1, 120, 120, false},  // another test value
        {0, 120, 120, false},
    };
    for (const Case& c : cases) {
        SetDevVariable(kDbgShapeTest, c.test);
        shell.mouseX = c.x;
        shell.mouseY = c.y;
        EXPECT_EQ(isShapeUnderTest(shape), c.under) << c.test << " " << c.x << "," << c.y;
    }
    ResetDevVariables();
    installGameShell(before);
}

}  // namespace
}  // namespace zq
