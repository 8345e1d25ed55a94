// The program-wide window presentation and the colour conversions.
#include "gui/windows/windowpresentation.h"

namespace zq {

namespace {

// Holds the one presentation pointer that all windows share, without ever deleting it, and
// converts colours between packed ARGB and floats.
IWindowPresentation* g_windowPresentation = nullptr;

float channel(uint32_t argb, int shift)
{
    return static_cast<float>((argb >> shift) & 0xFF) / 255.0f;
}

uint32_t toByte(float value)
{
    // Limits are checked before the cast, so 1.5 gives 255 and -0.2 gives 0; 0.5 becomes 127.5 and
    // is cut to 127.
    const float scaled = value * 255.0f;
    if (scaled <= 0)
        return 0;
    return scaled >= 255.0f ? 255 : static_cast<uint32_t>(scaled);
}

}  // namespace

IWindowPresentation* WindowPresentation()
{
    return g_windowPresentation;
}

void SetWindowPresentation(IWindowPresentation* presentation)
{
    g_windowPresentation = presentation;
}

RGBFloat ARGBToRGBFloat(uint32_t argb)
{
    return {channel(argb, 16), channel(argb, 8), channel(argb, 0)};
}

uint32_t RGBFloatToARGB(const RGBFloat& rgb)
{
    // Alpha is forced to 0xFF, so a translucent colour converted to floats and back comes out
    // opaque.
    return 0xFF000000u | (toByte(rgb.r) << 16) | (toByte(rgb.g) << 8) | toByte(rgb.b);
}

float RGBFloatLuminance(const RGBFloat& rgb)
{
    return 0.2126f * rgb.r + 0.7152f * rgb.g + 0.0722f * rgb.b;
}

}  // namespace zq
