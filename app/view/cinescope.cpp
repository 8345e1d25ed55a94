// The cinema-scope bars: their slide and their shapes.
#include "app/view/cinescope.h"

#include "app/frame/gametick.h"
#include "app/view/viewposition.h"
#include "gfx/gameengine/gfxenginebrimel.h"

#include <algorithm>

namespace zq {

// Slides letterbox bars in and out and turns their state into shapes. CineScopeShow only picks a
// direction; CineScopeUpdate has to run for the bars to move. CineScopeShapes works out the
// geometry without drawing, and DrawCineScope passes it to the engine.
CineScopeState g_cineScope;

namespace {

constexpr uint32_t kBarColor = 0xffa0a0a0;
constexpr uint32_t kEdgeColor = 0xff808080;
constexpr int16_t kBarBlend = 0x70;
constexpr int16_t kEdgeBlend = 0x6F;

void addBar(std::vector<CineScopeShape>& shapes, int32_t width, int32_t top, int32_t bottom, int32_t edgeY)
{
    // Corners are inclusive, hence width - 1. The edge line lies on the bar's inner side.
    shapes.push_back({false, 0, top, width - 1, bottom, kBarColor, kBarBlend});
    shapes.push_back({true, 0, edgeY, width - 1, edgeY, kEdgeColor, kEdgeBlend});
}

}  // namespace

void ResetCineScope()
{
    g_cineScope = CineScopeState{};
}

void CineScopeShow(bool show)
{
    // The fraction is kept, so a reversal in mid-slide continues from where the bars are.
    g_cineScope.direction = show ? 1 : -1;
}

bool IsCineScopeVisible()
{
    return g_cineScope.fraction > 0.0f;
}

void CineScopeUpdate()
{
    CineScopeState& scope = g_cineScope;
    // A 50 ms frame moves the fraction by 50 / 500 = 0.1.
    scope.fraction += float(scope.direction) * float(g_frameMs) / float(kCineScopeSlideMs);
    scope.fraction = std::clamp(scope.fraction, 0.0f, 1.0f);
    // The exact comparison works because clamp returns the limits themselves.
    if (scope.fraction == 0.0f || scope.fraction == 1.0f)
        scope.direction = 0;
}

std::vector<CineScopeShape> CineScopeShapes(int32_t screenWidth, int32_t screenHeight)
{
    std::vector<CineScopeShape> shapes;
    const CineScopeState& scope = g_cineScope;
    const float height = float(scope.barHeight);
    if (scope.fraction > 0.0f) {
        const auto bottom = int32_t(height * scope.fraction);
        addBar(shapes, screenWidth, 0, bottom, bottom);
    }
    if (!scope.instant && scope.fraction <= 0.0f)
        return shapes;
    // The instant flag affects only the bottom bar. At fraction 0.25 and height 100 the top bar
    // ends at 25; on a 600-pixel screen the bottom bar starts at 575, or at 500 with the flag.
    const float shown = scope.instant ? 1.0f : scope.fraction;
    const auto top = int32_t(float(screenHeight) - height * shown);
    addBar(shapes, screenWidth, top, screenHeight - 1, top);
    return shapes;
}

void DrawCineScope()
{
    CGfxEngineBrimel& gfx = g_gfxEngine;
    for (const CineScopeShape& shape : CineScopeShapes(g_screenWidth, g_screenHeight)) {
        gfx.setBlendFx(shape.blend);
        gfx.setColor(shape.color);
        if (shape.line) {
            gfx.setLineWidth(1);
            gfx.drawLine(shape.x1, shape.y1, shape.x2, shape.y2, 1);
        } else {
            gfx.drawRect(shape.x1, shape.y1, shape.x2, shape.y2);
        }
    }
}

}  // namespace zq
