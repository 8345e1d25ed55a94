#pragma once
// Conversions between RGB and hue, saturation and lightness; all values are floats from 0 to 1.

namespace zq {

class CColorTools {
public:
    virtual ~CColorTools() = default;

    static void rgbToHsl(float r, float g, float b, float& h, float& s, float& l);
    static void hslToRgb(float h, float s, float l, float& r, float& g, float& b);
    // One channel of hslToRgb.
    static float hueToRgb(float p, float q, float h);
};

class CCT : public CColorTools {
public:
    ~CCT() override = default;
};

}  // namespace zq
