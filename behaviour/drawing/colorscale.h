#pragma once
// Colour routines of the drawing code on 32-bit ARGB colours (alpha in the top byte).

#include <cstdint>

namespace zq {

// Red, green and blue times the factor, each capped at 255 and truncated; alpha stays.
uint32_t colorScaleRGB(uint32_t color, float factor);
// Alpha times the factor, capped at 255 and truncated; the colour stays.
uint32_t colorScaleAlpha(uint32_t color, float factor);
// The largest of red, green and blue.
float colorMaxComponent(uint32_t color);

}  // namespace zq
