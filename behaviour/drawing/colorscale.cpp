// Colour routines on ARGB colours.
#include "behaviour/drawing/colorscale.h"

#include <algorithm>

namespace zq {

namespace {

// Channels are held as floats so that a scaled value may pass 255 until pack() brings it back into
// a byte.
struct ColorParts {
    float a, r, g, b;
};

ColorParts split(uint32_t color)
{
    return {float((color >> 24) & 0xFF), float((color >> 16) & 0xFF), float((color >> 8) & 0xFF),
            float(color & 0xFF)};
}

uint32_t byteOf(float value)
{
    // The clamp must come before the cast, because converting a negative or too large float to an
    // integer is undefined. 127.5 becomes 127, 300 becomes 255.
    return uint32_t(std::clamp(value, 0.0f, 255.0f));
}

uint32_t pack(const ColorParts& p)
{
    return (byteOf(p.a) << 24) | (byteOf(p.r) << 16) | (byteOf(p.g) << 8) | byteOf(p.b);
}

}  // namespace

uint32_t colorScaleRGB(uint32_t color, float factor)
{
    ColorParts p = split(color);
    p.r *= factor;
    p.g *= factor;
    p.b *= factor;
    return pack(p);
}

uint32_t colorScaleAlpha(uint32_t color, float factor)
{
    ColorParts p = split(color);
    p.a *= factor;
    return pack(p);
}

float colorMaxComponent(uint32_t color)
{
    // Alpha is left out, so an opaque black still gives 0.
    const ColorParts p = split(color);
    return std::max({p.r, p.g, p.b});
}

}  // namespace zq
