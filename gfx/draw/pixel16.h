#pragma once
// Utilities on buffers of 16-bit pixels in the display's layout (the channel masks of
// g_pixelLayout16): per-channel arithmetic, the 32 x 32 block comparison of the min-tile code,
// clipped rectangle blits, gap filling and the clipping of a line to the map.

#include <cstdint>

#include "zqgen_lib/colour/pixellayout16.h"

namespace zq {

struct PUREGFX;

// A buffer of 16-bit pixels, rows of width pixels without padding.
struct Buffer16 {
    uint16_t* pixels = nullptr;
    int32_t width = 0;
    int32_t height = 0;
};

struct ConstBuffer16 {
    const uint16_t* pixels = nullptr;
    int32_t width = 0;
    int32_t height = 0;
};

// Per-channel average (rounded down), sum clamped to each field's maximum, and difference
// clamped at 0; bits outside the three channels are 0 in the result.
uint16_t averagePixel16(uint16_t a, uint16_t b, const PixelLayout16& layout = g_pixelLayout16);
uint16_t addPixel16Saturated(uint16_t a, uint16_t b, const PixelLayout16& layout = g_pixelLayout16);
uint16_t subPixel16Clamped(uint16_t a, uint16_t b, const PixelLayout16& layout = g_pixelLayout16);

// The block comparison's channels (shared settings): the three masks and tolerances set the
// first three channels and clear the fourth, which then always passes.
void setBlockCompareMasks(uint16_t first, uint16_t second, uint16_t third);
void setBlockCompareTolerances(uint16_t first, uint16_t second, uint16_t third);
// The display's red, green and blue masks with the value of each field's lowest bit: every
// channel may differ by five steps.
void setBlockCompareForLayout(const PixelLayout16& layout = g_pixelLayout16);
// 1 when every pixel of two blocks of 32 x 32 consecutive pixels stays within 5 x tolerance of
// the other in every channel (signed 16-bit differences), 0 at the first that does not.
int32_t compareBlocks32x32(const uint16_t* a, const uint16_t* b);

// Copies the rectangle of the source at (sourceX, sourceY) of width x height to the destination
// at (x, y), clipped to both buffers; nothing when the clipped rectangle is empty. The second
// copies two pixels at a time; the keyed blit copies only non-zero source pixels.
void blitRect16(Buffer16 destination, int32_t x, int32_t y, ConstBuffer16 source, int32_t sourceX, int32_t sourceY,
                int32_t width, int32_t height);
void blitRect16Pairs(Buffer16 destination, int32_t x, int32_t y, ConstBuffer16 source, int32_t sourceX,
                     int32_t sourceY, int32_t width, int32_t height);
void blitKeyed16(Buffer16 destination, int32_t x, int32_t y, ConstBuffer16 source, int32_t sourceX, int32_t sourceY,
                 int32_t width, int32_t height);

// Adds every non-zero source pixel of the rectangle to the destination, per channel clamped to
// each field's maximum (addPixel16Saturated), clipped like the blits.
void addSprite16(Buffer16 destination, int32_t x, int32_t y, ConstBuffer16 source, int32_t sourceX, int32_t sourceY,
                 int32_t width, int32_t height, const PixelLayout16& layout = g_pixelLayout16);
// Per-channel average (rounded down) of the size x size block at (x, y), over its pixels inside
// the buffer; 0 when none is.
uint16_t blockAverage16(ConstBuffer16 buffer, int32_t x, int32_t y, int32_t size,
                        const PixelLayout16& layout = g_pixelLayout16);

// Walks the sprite's pixels in memory order, rows joined, and fills every run of at most n zero
// pixels that a non-zero pixel ends with the source's pixels at the same places; a run at the
// very end stays. Both must be uncompressed 16-bit sprites of the same size, else nothing happens
// and the function says so.
void fillSmallGaps16(PUREGFX* sprite, const PUREGFX* source, int32_t n);

// A segment against the map 1 .. width - 1 x 1 .. height - 1: 1 when both ends lie inside, 0
// (and untouched) when neither does, else the outside end moves onto the border along the line
// (integer arithmetic, a zero difference counting as 1) and 1.
int32_t clipLineToMap(int32_t& x1, int32_t& y1, int32_t& x2, int32_t& y2, int32_t width, int32_t height);

}  // namespace zq
