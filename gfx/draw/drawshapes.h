#pragma once
// Lines, frames, rectangles and circles for game code outside the engine: each sets the line
// width where needed, the blend effect and the colour, then issues one engine command. A colour16
// is a pixel in the display's 16-bit layout, widened to ARGB by unpackPixel16.

#include <cstdint>

namespace zq {

// A rectangle of inclusive corners.
struct DrawRect {
    int32_t x1 = 0;
    int32_t y1 = 0;
    int32_t x2 = 0;
    int32_t y2 = 0;
};

// Effect 111 (the twin: 110), line width 1.
void drawLine16(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint16_t colour16);
void drawLine16Fx110(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint16_t colour16);
// A grey shadow line one pixel down and right (effect 112), then the line (effect 111).
void drawLineShadowed16(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint16_t colour16);
// Lines of a length from (x, y) to the right and down; effect 110, line width 1.
void drawHLine16(int32_t x, int32_t y, int32_t length, uint16_t colour16);
void drawVLine16(int32_t x, int32_t y, int32_t length, uint16_t colour16);
// The corners of the rectangle at (x, y) of width x height as L-shaped marks: from each corner
// a line of the arm length along both edges (as drawHLine16).
void drawFrameLines16(int32_t x, int32_t y, int32_t width, int32_t height, int32_t arm, uint16_t colour16);
// Effect 110 (the twin: 111), line width 1.
void drawFrame16(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint16_t colour16);
void drawFrame16Fx111(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint16_t colour16);
// A frame of the given line width in the current effect; the line width goes back to 1.
void drawFrameWidth1(int32_t lineWidth, int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t argb);
// Effect 111 with the colour; colour 0 gives a translucent dark grey 0x00606060 at effect 112.
// An empty rectangle (x2 < x1 or y2 < y1) draws nothing.
void drawFilledRect16(uint16_t colour16, const DrawRect& rect);

// Circles are built of 4 x kDrawCircleDetail + 4 segments.
inline constexpr int32_t kDrawCircleDetail = 8;
// A filled disc at effect 51.
void drawCircleColor(int32_t x, int32_t y, int32_t radius, uint32_t argb);
// A ring between the radii (line width outer - inner) in the current effect.
void drawCircleWidth(int32_t x, int32_t y, int32_t outer, int32_t inner, uint32_t argb);
// A circle of 4n + 4 straight lines of equal angle, each as drawLine16Fx110.
void drawLineCircle16(int32_t x, int32_t y, int32_t radius, int32_t n, uint16_t colour16);
// A line five pixels thick: the centre as drawLine16Fx110, the lines one pixel to either side in
// the colour and those two pixels off in the colour at half brightness. The lines are offset in
// y when the line is wider than high, else in x.
void drawThickLine16(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint16_t colour16);

}  // namespace zq
