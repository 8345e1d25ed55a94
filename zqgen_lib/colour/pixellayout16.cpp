// The 16-bit pixel layout: the colour constants of a selector and unpacking 16-bit pixels.

#include "zqgen_lib/colour/pixellayout16.h"

namespace zq {

PixelLayout16 g_pixelLayout16;

namespace {

// The colour constants of the two layouts: masks red, green, blue; shifts red, green; units red,
// green, blue, grey. SetPixelLayout16 sets the selector.
constexpr PixelLayout16 kRgb555{0, 0x7C00, 0x03E0, 0x001F, 10, 5, 0x0400, 0x0020, 0x0001, 0x0421};
constexpr PixelLayout16 kRgb565{1, 0xF800, 0x07E0, 0x001F, 11, 6, 0x0800, 0x0040, 0x0001, 0x0841};

}  // namespace

void SetPixelLayout16(int32_t selector, PixelLayout16& layout)
{
    if (selector == 0 || selector == 2)
        layout = kRgb555;
    else if (selector == 1)
        layout = kRgb565;
    layout.selector = selector;
    layout.greyUnit = static_cast<uint16_t>(layout.redUnit + layout.greenUnit + layout.blueUnit);
}

uint32_t unpackPixel16(uint16_t pixel, const PixelLayout16& layout)
{
    const uint32_t red = ((static_cast<uint32_t>(pixel & layout.redMask) >> layout.redShift) * 8) & 0xFF;
    const uint32_t green = ((static_cast<uint32_t>(pixel & layout.greenMask) >> layout.greenShift) * 8) & 0xFF;
    const uint32_t blue = (static_cast<uint32_t>(pixel & layout.blueMask) * 8) & 0xFF;
    return 0xFF000000u | (red << 16) | (green << 8) | blue;
}

}  // namespace zq
