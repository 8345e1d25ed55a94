#pragma once
// The 16-bit pixel layout that sprites and the minimap are converted to: a selector (0 and 2 give
// 5-5-5, 1 gives 5-6-5) and the colour constants that follow from it. Code that builds or takes
// apart a 16-bit colour does it only through these constants.
//
// A unit is level 1 of a channel taken with five bits; a five-bit level times a unit gives that
// pure channel, times the grey unit a grey. In 5-6-5 green is also taken with five bits (its
// lowest bit is dropped), hence its shift 6 and unit 0x0040.

#include <cstdint>

namespace zq {

struct PixelLayout16 {
    int32_t selector = 2;
    uint16_t redMask = 0x7C00;
    uint16_t greenMask = 0x03E0;
    uint16_t blueMask = 0x001F;
    int32_t redShift = 10;
    int32_t greenShift = 5;
    uint16_t redUnit = 0x0400;
    uint16_t greenUnit = 0x0020;
    uint16_t blueUnit = 0x0001;
    uint16_t greyUnit = 0x0421;
};

// The program-wide layout.
extern PixelLayout16 g_pixelLayout16;

// Sets the constants for the selector. For a selector other than 0, 1 and 2 the masks, shifts and
// units stay as they were and only the grey unit is recomputed from the three units.
void SetPixelLayout16(int32_t selector, PixelLayout16& layout = g_pixelLayout16);

// A 16-bit pixel of the layout as 0xFFRRGGBB: each channel masked, shifted down and times 8
// within eight bits.
uint32_t unpackPixel16(uint16_t pixel, const PixelLayout16& layout = g_pixelLayout16);

}  // namespace zq
