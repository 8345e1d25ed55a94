// Lines, frames, rectangles and circles in 16-bit or ARGB colours.
#include "gfx/draw/drawshapes.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>

#include "gfx/draw/drawutils.h"
#include "gfx/gameengine/gfxenginebrimel.h"
#include "zqgen_lib/colour/pixellayout16.h"

namespace zq {

namespace {

constexpr int16_t kFxPlain = 110;
constexpr int16_t kFxLine = 111;
constexpr int16_t kFxShadow = 112;
constexpr int16_t kFxDisc = 51;
constexpr uint32_t kShadowColour = 0xFF808080;
constexpr uint32_t kEmptyRectColour = 0x00606060;

// The engine is looked up afresh for each shape, so pointing drawUtils().engine elsewhere takes
// effect with the next call; null falls back to g_gfxEngine.
CGfxEngine& engine()
{
    CGfxEngine* e = drawUtils().engine;
    return e ? *e : g_gfxEngine;
}

// Takes ARGB rather than a colour16 so that drawLineShadowed16 can pass its constant shadow
// colour. Width, effect and colour are engine state and stay set after the call.
void line(int16_t fx, int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t argb)
{
    CGfxEngine& e = engine();
    e.setLineWidth(1);
    e.setBlendFx(fx);
    e.setColor(argb);
    e.drawLine(x1, y1, x2, y2, 0);
}

void frame(int16_t fx, int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint16_t colour16)
{
    CGfxEngine& e = engine();
    e.setLineWidth(1);
    e.setBlendFx(fx);
    e.setColor(unpackPixel16(colour16));
    e.drawFrame(x1, y1, x2, y2, 0);
}

// Every channel halved on its own, so no bit runs into the next field.
uint16_t halfBright16(uint16_t colour16)
{
    const PixelLayout16& l = g_pixelLayout16;
    // A field shifted right by one spills its lowest bit into its neighbour's top bit, so each
    // mask keeps all but its own top bit. With masks 0xF800, 0x07E0 and 0x001F this gives 0x7800 |
    // 0x03E0 | 0x000F = 0x7BEF, and white 0xFFFF becomes 0x7BEF.
    const uint16_t keep = uint16_t((l.redMask >> 1 & l.redMask) | (l.greenMask >> 1 & l.greenMask) |
                                   (l.blueMask >> 1 & l.blueMask));
    return uint16_t(colour16 >> 1 & keep);
}

}  // namespace

void drawLine16(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint16_t colour16)
{
    line(kFxLine, x1, y1, x2, y2, unpackPixel16(colour16));
}

void drawLine16Fx110(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint16_t colour16)
{
    line(kFxPlain, x1, y1, x2, y2, unpackPixel16(colour16));
}

void drawLineShadowed16(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint16_t colour16)
{
    // The shadow goes first so that the line covers it where the two overlap.
    line(kFxShadow, x1 + 1, y1 + 1, x2 + 1, y2 + 1, kShadowColour);
    line(kFxLine, x1, y1, x2, y2, unpackPixel16(colour16));
}

void drawHLine16(int32_t x, int32_t y, int32_t length, uint16_t colour16)
{
    drawLine16Fx110(x, y, x + length, y, colour16);
}

void drawVLine16(int32_t x, int32_t y, int32_t length, uint16_t colour16)
{
    drawLine16Fx110(x, y, x, y + length, colour16);
}

void drawFrameLines16(int32_t x, int32_t y, int32_t width, int32_t height, int32_t arm, uint16_t colour16)
{
    // The last column inside the rectangle: x = 10 and width = 20 give 29, and an arm of 5 then
    // starts at 24 on the right side.
    const int32_t right = x + width - 1;
    const int32_t bottom = y + height - 1;
    drawHLine16(x, y, arm, colour16);
    drawVLine16(x, y, arm, colour16);
    drawHLine16(right - arm, y, arm, colour16);
    drawVLine16(right, y, arm, colour16);
    drawHLine16(x, bottom, arm, colour16);
    drawVLine16(x, bottom - arm, arm, colour16);
    drawHLine16(right - arm, bottom, arm, colour16);
    drawVLine16(right, bottom - arm, arm, colour16);
}

void drawFrame16(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint16_t colour16)
{
    frame(kFxPlain, x1, y1, x2, y2, colour16);
}

void drawFrame16Fx111(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint16_t colour16)
{
    frame(kFxLine, x1, y1, x2, y2, colour16);
}

void drawFrameWidth1(int32_t lineWidth, int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t argb)
{
    CGfxEngine& e = engine();
    e.setLineWidth(lineWidth);
    e.setColor(argb);
    e.drawFrame(x1, y1, x2, y2, 0);
    // The width outlasts the call in the engine, so without this a later draw that sets none would
    // come out thick.
    e.setLineWidth(1);
}

void drawFilledRect16(uint16_t colour16, const DrawRect& rect)
{
    // The corners are inclusive, so x1 == x2 is still one pixel wide and is drawn; only reversed
    // corners count as empty.
    if (rect.x2 < rect.x1 || rect.y2 < rect.y1)
        return;
    CGfxEngine& e = engine();
    // The test is on the raw 16-bit pixel, so black cannot be drawn with effect 111 through this
    // function.
    if (colour16 == 0) {
        e.setBlendFx(kFxShadow);
        e.setColor(kEmptyRectColour);
    } else {
        e.setBlendFx(kFxLine);
        e.setColor(unpackPixel16(colour16));
    }
    e.drawRect(rect.x1, rect.y1, rect.x2, rect.y2);
}

void drawCircleColor(int32_t x, int32_t y, int32_t radius, uint32_t argb)
{
    CGfxEngine& e = engine();
    e.setBlendFx(kFxDisc);
    e.setColor(argb);
    e.drawCircleFilled(x, y, radius, kDrawCircleDetail, 1.0f);
}

void drawCircleWidth(int32_t x, int32_t y, int32_t outer, int32_t inner, uint32_t argb)
{
    CGfxEngine& e = engine();
    // The engine draws a ring of line width w between radius - w / 2 and radius + w / 2.
    e.setLineWidth(outer - inner);
    e.setColor(argb);
    // The middle radius: outer 20 and inner 14 give line width 6 and radius 17, a ring from 14 to
    // 20. An odd sum is rounded down by the integer division.
    e.drawCircle(x, y, (outer + inner) / 2, kDrawCircleDetail, 1.0f);
}

void drawLineCircle16(int32_t x, int32_t y, int32_t radius, int32_t n, uint16_t colour16)
{
    // A negative n counts as 0, so there are at least four segments and the division below is
    // never by zero. n = 8 gives 36 segments of 10 degrees.
    const int32_t segments = 4 * std::max(n, 0) + 4;
    const double step = 2.0 * std::numbers::pi / segments;
    auto point = [&](int32_t k, int32_t& px, int32_t& py) {
        // The offset is truncated before the centre is added, so points round towards the centre
        // on every side.
        px = x + int32_t(radius * std::cos(k * step));
        py = y + int32_t(-radius * std::sin(k * step));
    };
    int32_t px = 0, py = 0;
    point(0, px, py);
    // Runs up to and including k = segments, a full turn, so the last line ends at the starting
    // point and closes the circle.
    for (int32_t k = 1; k <= segments; ++k) {
        int32_t qx = 0, qy = 0;
        point(k, qx, qy);
        drawLine16Fx110(px, py, qx, qy, colour16);
        px = qx;
        py = qy;
    }
}

void drawThickLine16(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint16_t colour16)
{
    // An exact diagonal counts as not wide and is offset in x. A line from (0, 0) to (10, 2) is
    // wide, so dy = 1 and its copies lie 1 and 2 pixels above and below.
    const bool wide = std::abs(x2 - x1) > std::abs(y2 - y1);
    const int32_t dx = wide ? 0 : 1;
    const int32_t dy = wide ? 1 : 0;
    const uint16_t dim = halfBright16(colour16);
    drawLine16Fx110(x1, y1, x2, y2, colour16);
    drawLine16Fx110(x1 - dx, y1 - dy, x2 - dx, y2 - dy, colour16);
    drawLine16Fx110(x1 + dx, y1 + dy, x2 + dx, y2 + dy, colour16);
    drawLine16Fx110(x1 - 2 * dx, y1 - 2 * dy, x2 - 2 * dx, y2 - 2 * dy, dim);
    drawLine16Fx110(x1 + 2 * dx, y1 + 2 * dy, x2 + 2 * dx, y2 + 2 * dy, dim);
}

}  // namespace zq
