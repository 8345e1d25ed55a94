// The drawing handlers of the shot types: the tracer mesh of machine-gun shots ("G3D_TracerBullets"),
// the marker squares of test shots and the little missile's sprite for its aim direction (the
// 32-sprite list "SHOT_MISSILE"), each at the shot's screen point.
#include "behaviour/handlers/handlers.h"
#include "behaviour/handlers/shotdrawing.h"

#include "behaviour/developer/devvariables.h"
#include "behaviour/drawing/objectdraw.h"
#include "behaviour/drawing/screengeometry.h"
#include "commands/gameshell.h"
#include "gfx/gameengine/gfxenginebrimel.h"
#include "gfx/meshes/meshes.h"
#include "gfx/sprites/puregfxlist.h"
#include "objects/drawing/objectanimation.h"
#include "objects/drawing/objectgfx.h"
#include "objects/impact/shotviews.h"
#include "objects/processing/objectprocessing.h"
#include "objects/records/typeprops.h"
#include "objects/world/objectworld.h"
#include "zqgen_lib/geometry/direction32.h"
#include "zqgen_lib/resources/resstring.h"

#include <algorithm>


namespace zq {

namespace {

constexpr const char* kTracerMeshes = "G3D_TracerBullets";
constexpr const char* kMissileSprites = "SHOT_MISSILE";
// The missile shows in the world's drawing pass only.
constexpr int32_t kMissileDrawPass = 1;
// A tracer shows once the shot has left the muzzle, and fades from sight after 500 units.
constexpr float kTracerStart = 30.0f;
constexpr float kTracerEnd = 500.0f;
constexpr uint32_t kTracerColor = 0xFFFFE080;
// The mesh has no texture: its colour alone, added to what lies below, so that it glows.
constexpr int16_t kTracerBlend = 111;
// The tracer mesh is 10 pixels long at scale 1; the streak stretches over the way the shot covers
// in one 40 ms tick at the speed of its type (column 2), kept between one and four lengths.
constexpr float kTracerMeshLength = 10.0f;
constexpr float kTracerStreakSeconds = 0.04f;
constexpr float kTracerScaleLeast = 1.0f;
constexpr float kTracerScaleMost = 4.0f;
constexpr int16_t kColShotSpeed = 2;
constexpr uint32_t kTestShotOuter = 0xFFFFFFFF;
constexpr uint32_t kTestShotInner = 0xFFFF2020;
constexpr uint32_t kTestShotMarks = 0xFF20FF20;
// Test shots fill their squares opaque (the default blend), whatever the object before them left set:
// an additive blend would wash the red centre out to white.
constexpr int16_t kTestShotBlend = 110;
// The object debug overlay's position marks (debug variable 515).
constexpr int32_t kDbgPositionMarks = 515;

struct ScreenPoint {
    int32_t x;
    int32_t y;
};

// The shot's screen point: its map point lifted by its height, less the view origin.
ScreenPoint screenPoint(const _OBJECT& shot, const GameView& view)
{
    return {int32_t(objectMapX(shot)) - view.left, int32_t(objectMapY(shot) - shot.fHeight / kHeightToScreen) - view.top};
}

bool drawsNothing(const _OBJECT* shot)
{
    return !shot || gameShell().isDedicatedServer();
}

// A filled square of the size whose centre pixel is (x, y).
void fillCentred(CGfxEngine& gfx, int32_t x, int32_t y, int32_t size, uint32_t color)
{
    const int32_t left = x - size / 2;
    const int32_t top = y - size / 2;
    gfx.setColor(color);
    gfx.drawRect(left, top, left + size - 1, top + size - 1);
}

// The missile sprite table: one sprite for each of the 32 aim directions.
CPureGfxList* missileSprites()
{
    static CResString missiles(kMissileSprites);
    return dynamic_cast<CPureGfxList*>(missiles.getGfx(true));
}

}  // namespace

float tracerScale(const _OBJECT& shot)
{
    const float streak = float(typeLong(shot.sGroup, kColShotSpeed)) * kTracerStreakSeconds;
    return std::clamp(streak / kTracerMeshLength, kTracerScaleLeast, kTracerScaleMost);
}

void drawMGShot(CGfxEngineBrimel& gfx, const GameView& view, _OBJECT* shot)
{
    if (!shot || shotHidden(*shot) || shot->fFlown <= kTracerStart)
        return;
    static CResString tracers(kTracerMeshes);
    setObjectDrawLayer(*shot, gfx);
    auto* meshes = dynamic_cast<CMeshes*>(tracers.getMesh(true));
    if (!meshes || shot->fFlown >= kTracerEnd)
        return;
    const float dx = shot->fFlight[3];
    const float dy = (shot->fFlight[4] * 0.5f - shot->fFlight[5] / kHeightToScreen) * 2.0f;
    const ScreenPoint at = screenPoint(*shot, view);
    gfx.setColor(kTracerColor);
    gfx.setMeshScale(tracerScale(*shot));
    gfx.setAngles(CDirection32::vectorToAngle(dx, dy), 0.0f);
    gfx.setBlendFx(kTracerBlend);
    gfx.drawMesh(*meshes, 0, at.x, at.y);
    gfx.resetBlendFx();
    gfx.setMeshScale(1.0f);
}

void drawTestShot(CGfxEngineBrimel& gfx, const GameView& view, _OBJECT* shot)
{
    if (!shot)
        return;
    setObjectDrawLayer(*shot, gfx);
    gfx.setBlendFx(kTestShotBlend);
    const ScreenPoint at = screenPoint(*shot, view);
    fillCentred(gfx, at.x, at.y, 12, kTestShotOuter);
    fillCentred(gfx, at.x, at.y, 6, kTestShotInner);
    if (GetDevVariable(kDbgPositionMarks) != 0) {
        // The flight point on the ground, and the point of the target the shot aims at.
        fillCentred(gfx, int32_t(shot->fFlight[0]) - view.left, int32_t(shot->fFlight[1] * 0.5f) - view.top, 2,
                    kTestShotMarks);
        if (const _OBJECT* target = getRefObjectLive(shot->orderTarget)) {
            fillCentred(gfx, int32_t(gfxPointMapX(shot->sFirePointIndex, -1, *target)) - view.left,
                        int32_t(gfxPointMapY(shot->sFirePointIndex, -1, *target)) - view.top, 4, kTestShotMarks);
        }
    }
    gfx.resetBlendFx();
}

void drawLittleMissile(CGfxEngineBrimel& gfx, const GameView& view, _OBJECT* shot)
{
    if (currentDrawPass() != kMissileDrawPass)
        return;
    CPureGfxList* sprites = shot ? missileSprites() : nullptr;
    PUREGFX* sprite = sprites ? sprites->getAt(size_t(shot->sAimDirection & 31)) : nullptr;
    if (!sprite)
        return;
    setObjectDrawLayer(*shot, gfx);
    const ScreenPoint at = screenPoint(*shot, view);
    gfx.drawPureGfxAt(sprite, at.x, at.y);
}

void DrawMGShot(_OBJECT* shot)
{
    if (!drawsNothing(shot))
        drawMGShot(objectDrawEngine(), gameShell().view(), shot);
}

void DrawTestShot(_OBJECT* shot)
{
    if (!drawsNothing(shot))
        drawTestShot(objectDrawEngine(), gameShell().view(), shot);
}

void DrawLittleMissile(_OBJECT* shot)
{
    if (!drawsNothing(shot))
        drawLittleMissile(objectDrawEngine(), gameShell().view(), shot);
}

}  // namespace zq
