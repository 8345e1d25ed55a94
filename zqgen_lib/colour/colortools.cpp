// CColorTools: the conversions between RGB and hue, saturation and lightness.

#include "zqgen_lib/colour/colortools.h"

#include <algorithm>

namespace zq {

void CColorTools::rgbToHsl(float r, float g, float b, float& h, float& s, float& l)
{
    const float mx = std::max({r, g, b});
    const float mn = std::min({r, g, b});
    l = (mx + mn) / 2.0f;
    // Greys have no hue, and leaving here avoids dividing by d = 0 below, and by mx + mn = 0 for
    // black.
    if (mx == mn) {
        h = 0.0f;
        s = 0.0f;
        return;
    }
    const float d = mx - mn;
    s = l < 0.5f ? d / (mx + mn) : d / (2.0f - mx - mn);

    const float dr = ((mx - r) / 6.0f + d / 2.0f) / d;
    const float dg = ((mx - g) / 6.0f + d / 2.0f) / d;
    const float db = ((mx - b) / 6.0f + d / 2.0f) / d;
    // On a tie for the largest channel red wins over green, and green over blue.
    if (r == mx)
        h = db - dg;
    else if (g == mx)
        h = dr - db + 1.0f / 3.0f;
    else
        h = dg - dr + 2.0f / 3.0f;

    // Hues just below red come out negative: (1, 0, 0.5) gives -0.083, which wraps to 0.917.
    if (h < 0.0f)
        h += 1.0f;
    if (h > 1.0f)
        h -= 1.0f;
}

float CColorTools::hueToRgb(float p, float q, float h)
{
    // hslToRgb passes hues shifted by a third either way, so one turn of correction is enough for
    // h from 0 to 1.
    if (h < 0.0f)
        h += 1.0f;
    if (h > 1.0f)
        h -= 1.0f;
    if (6.0f * h < 1.0f)
        return p + (q - p) * 6.0f * h;
    if (2.0f * h < 1.0f)
        return q;
    if (3.0f * h < 2.0f)
        return p + (q - p) * (2.0f / 3.0f - h) * 6.0f;
    return p;
}

void CColorTools::hslToRgb(float h, float s, float l, float& r, float& g, float& b)
{
    if (s == 0.0f) {
        r = g = b = l;
        return;
    }
    // q is the largest channel and p the smallest. For h = 0, s = 1, l = 0.5 they are 1 and 0,
    // which gives pure red.
    const float q = l < 0.5f ? l * (1.0f + s) : l + s - s * l;
    const float p = 2.0f * l - q;
    r = hueToRgb(p, q, h + 1.0f / 3.0f);
    g = hueToRgb(p, q, h);
    b = hueToRgb(p, q, h - 1.0f / 3.0f);
}

}  // namespace zq
