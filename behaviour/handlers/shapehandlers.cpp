// The handlers of shape objects: each step moves the object's map shape with it and animates it;
// drawing hands the shape to the graphics engine at its draw layer while it meets the view, with
// its editing overlay while the developer's shape test points at it.
#include "behaviour/handlers/handlers.h"
#include "behaviour/handlers/shapehandlers.h"

#include "behaviour/developer/devvariables.h"
#include "commands/gameshell.h"
#include "gfx/gameengine/gfxenginebrimel.h"
#include "objects/drawing/objectanimation.h"
#include "objects/placed/shapeobjects.h"
#include "zqgen_lib/time/gametime.h"

namespace zq {

namespace {

// Shapes are updated as visible while they meet the view shrunk by this margin.
constexpr int32_t kVisibleMargin = 100;

bool meets(const ShapeRect& a, int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    return a.left <= right && left <= a.right && a.top <= bottom && top <= a.bottom;
}

}  // namespace

void Process3DShape(_OBJECT* object)
{
    C3DShapePatch* shape = object ? shapeObjects().find(*object) : nullptr;
    if (!shape)
        return;
    const GameView view = gameShell().view();
    if (shape->mesh.vertices.empty() && !shape->vecCV.empty()) {
        shape->buildMesh(g_gfxEngine.options());
        shape->sDirty = int16_t(shape->sDirty | C3DShape::DIRTY_TILES | C3DShape::DIRTY_BOUNDS);
        shape->refresh(view.left, view.top);
    }
    const auto x = int16_t(objectMapX(*object)), y = int16_t(objectMapY(*object));
    if (x != shape->sX || y != shape->sY)
        shape->sDirty = int16_t(shape->sDirty | C3DShape::DIRTY_TILES);
    shape->sDirty = int16_t(shape->sDirty | C3DShape::DIRTY_BOUNDS);
    shape->sX = x;
    shape->sY = y;
    const bool visible = meets(shape->getBounds(), view.left + kVisibleMargin, view.top + kVisibleMargin,
                               view.left + view.width - kVisibleMargin, view.top + view.height - kVisibleMargin);
    shape->animate(getGameTimeElapsed(), visible);
}

bool isShapeUnderTest(C3DShape& shape)
{
    if (g_devVars.shapeTest != kShapeTestOverlay)
        return false;
    const IGameShell& shell = gameShell();
    const GameView view = shell.view();
    return shape.hitTest(view.left + shell.mouseScreenX(), view.top + shell.mouseScreenY());
}

void Draw3DShape(_OBJECT* object)
{
    C3DShapePatch* shape = object && !g_devVars.hideShapes ? shapeObjects().find(*object) : nullptr;
    if (!shape)
        return;
    const GameView view = gameShell().view();
    if (!meets(shape->getBounds(), view.left, view.top, view.left + view.width, view.top + view.height))
        return;
    setObjectDrawLayer(*object, g_gfxEngine);
    // The overlay goes after the shape so that the shape does not cover its lines.
    const bool tested = isShapeUnderTest(*shape);
    shape->drawWithTiles(g_gfxEngine, view.left, view.top, tested, tested, false);
}

}  // namespace zq
