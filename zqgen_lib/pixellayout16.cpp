/*
 * Describes how red, green and blue sit in a 16-bit pixel and expands such pixels to opaque 32-bit
 * colour. SetPixelLayout16 must fill a layout before unpackPixel16 reads its masks and shifts.
 */
#include "zqgen_lib/pixellayout16.h"

namespace zq {

PixelLayout16 g_pixelLayout16;

namespace {

void setRgb555(PixelLayout16& layout)
{
    layout.redMask = 0x7C00;
    layout.greenMask = 0x03E0;
    layout.blueMask = 0x001F;
    layout.redShift = 10;
    layout.greenShift = 5;
    layout.redUnit = 0x0400;
    layout.greenUnit = 0x0020;
    layout.blueUnit = 0x0001;
}

void setRgb565(PixelLayout16& layout)
{
    layout.redMask = 0xF800;
    layout.greenMask = 0x07E0;
    layout.blueMask = 0x001F;
    layout.redShift = 11;
    layout.greenShift = 6;
    layout.redUnit = 0x0800;
    layout.greenUnit = 0x0040;
    layout.blueUnit = 0x0001;
}

}  // namespace

void SetPixelLayout16(int32_t selector, PixelLayout16& layout)
{
    layout.selector = selector;
    // Any other selector is stored but leaves the masks, shifts and units as they were.
    if (selector == 0 || selector == 2)
        setRgb555(layout);
    else if (selector == 1)
        setRgb565(layout);
    // One step in all three channels at once: 0x0421 for 555, 0x0841 for 565.
    layout.greyUnit = static_cast<uint16_t>(layout.redUnit + layout.greenUnit + layout.blueUnit);
}

uint32_t unpackPixel16(uint16_t pixel, const PixelLayout16& layout)
{
    // Five bits scale to eight, so 31 becomes 248. In 565 the green shift of 6 drops the lowest
    // green bit.
    const uint32_t red = ((static_cast<uint32_t>(pixel & layout.redMask) >> layout.redShift) * 8) & 0xFF;
    const uint32_t green = ((static_cast<uint32_t>(pixel & layout.greenMask) >> layout.greenShift) * 8) & 0xFF;
    const uint32_t blue = (static_cast<uint32_t>(pixel & layout.blueMask) * 8) & 0xFF;
    return 0xFF000000u | (red << 16) | (green << 8) | blue;
}

}  // namespace zq
