#pragma once
// Packed colours: unsigned 32-bit ARGB (alpha in bits 24-31, red 16-23, green 8-15, blue 0-7).

#include <cstdint>

namespace zq {

// The two blend slots: red, green, blue and alpha as floats 0 .. 255. scaleARGB and blendARGB work
// in them (one set per thread).
float* blendSlot(int32_t slot);
void setBlendColor(int32_t slot, uint32_t colour);

// Every channel times factor, cut to at most 255.
uint32_t scaleARGB(uint32_t colour, float factor);
// Per channel t * c1 + (1 - t) * c0: c0 at t = 0, c1 at t = 1.
uint32_t blendARGB(uint32_t c0, uint32_t c1, float t);
// blendARGB(blendARGB(c0, c1, s), blendARGB(c2, c3, s), t); negative s and t count as 0.
uint32_t blendARGBBilinear(uint32_t c0, uint32_t c1, uint32_t c2, uint32_t c3, float s, float t);

// Quantises an 8-bit level from srcBits to dstBits with 4 x 4 ordered dithering at (x, y).
int32_t ditherLevel(int32_t srcBits, int32_t dstBits, float value, int32_t x, int32_t y);
// Whether cell (row y mod 4, column x mod 4) of dither pattern n (0 .. 16, n cells set) is set.
bool ditherCell(int32_t pattern, int32_t x, int32_t y);

}  // namespace zq
