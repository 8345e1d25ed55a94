// Packed ARGB colours: channel packing, scaling, blending with the blend-colour slots, and ordered
// dithering.

#include "zqgen_lib/colour/argb.h"

#include <cmath>

namespace zq {

namespace {

constexpr int kRed = 0;
constexpr int kGreen = 1;
constexpr int kBlue = 2;
constexpr int kAlpha = 3;

// Scratch space shared by the functions below: scaleARGB overwrites slot 0 and blendARGB both, so
// values a caller left there do not survive those calls.
thread_local float g_blendSlots[2][4];

// Rows 0 to 3 of each pattern, one nibble per row: bit 3 is column 0, bit 0 column 3.
constexpr uint16_t kDitherPatterns[17] = {
    0x0000,  //  0: 0000 0000 0000 0000
    0x8000,  //  1: 1000 0000 0000 0000
    0x8020,  //  2: 1000 0000 0010 0000
    0xa020,  //  3: 1010 0000 0010 0000
    0xa0a0,  //  4: 1010 0000 1010 0000
    0xa4a0,  //  5: 1010 0100 1010 0000
    0xa4a1,  //  6: 1010 0100 1010 0001
    0xa5a1,  //  7: 1010 0101 1010 0001
    0xa5a5,  //  8: 1010 0101 1010 0101
    0xada5,  //  9: 1010 1101 1010 0101
    0xe5b5,  // 10: 1110 0101 1011 0101
    0xe5bd,  // 11: 1110 0101 1011 1101
    0xf5f5,  // 12: 1111 0101 1111 0101
    0xf5f7,  // 13: 1111 0101 1111 0111
    0xfdf7,  // 14: 1111 1101 1111 0111
    0xfdff,  // 15: 1111 1101 1111 1111
    0xffff,  // 16: 1111 1111 1111 1111
};

// Truncates a channel value into 0 .. 255 (NaN gives 0).
uint32_t toChannel(float v)
{
    // Written as a negated test so that NaN also ends here; converting NaN or a negative number of
    // -1 or less to uint32_t is undefined.
    if (!(v > 0.0f))
        return 0;
    if (v >= 255.0f)
        return 255;
    return uint32_t(v);
}

uint32_t packSlot(const float* c)
{
    return (toChannel(c[kAlpha]) << 24) | (toChannel(c[kRed]) << 16) | (toChannel(c[kGreen]) << 8) |
           toChannel(c[kBlue]);
}

}  // namespace

float* blendSlot(int32_t slot)
{
    // Any slot number other than 0 selects the second slot, so the index stays in range. The
    // pointer refers to the calling thread's own slots.
    return g_blendSlots[slot == 0 ? 0 : 1];
}

void setBlendColor(int32_t slot, uint32_t colour)
{
    float* c = blendSlot(slot);
    c[kRed] = float((colour >> 16) & 0xff);
    c[kGreen] = float((colour >> 8) & 0xff);
    c[kBlue] = float(colour & 0xff);
    c[kAlpha] = float(colour >> 24);
}

// Alpha is scaled like the colours: 0x80402010 times 0.5 gives 0x40201008. Only the upper limit is
// applied in the slot; a negative factor leaves negative values there, which packSlot turns into
// 0.
uint32_t scaleARGB(uint32_t colour, float factor)
{
    setBlendColor(0, colour);
    float* c = blendSlot(0);
    for (int i = 0; i < 4; ++i) {
        c[i] *= factor;
        if (c[i] > 255.0f)
            c[i] = 255.0f;
    }
    return packSlot(c);
}

uint32_t blendARGB(uint32_t c0, uint32_t c1, float t)
{
    setBlendColor(0, c0);
    setBlendColor(1, c1);
    float* a = blendSlot(0);
    const float* b = blendSlot(1);
    for (int i = 0; i < 4; ++i)
        a[i] = t * b[i] + (1.0f - t) * a[i];
    // Fractions are dropped, not rounded: black to white at t = 0.5 gives 127.5 per channel,
    // packed as 127. With t outside 0 to 1 the result extrapolates and is cut to 0 .. 255 here.
    return packSlot(a);
}

uint32_t blendARGBBilinear(uint32_t c0, uint32_t c1, uint32_t c2, uint32_t c3, float s, float t)
{
    if (s < 0.0f)
        s = 0.0f;
    if (t < 0.0f)
        t = 0.0f;
    // Each row is packed to whole channel values before the final blend, so fractions are dropped
    // twice. The packed copies also let the second call reuse the slots.
    const uint32_t top = blendARGB(c0, c1, s);
    const uint32_t bottom = blendARGB(c2, c3, s);
    return blendARGB(top, bottom, t);
}

bool ditherCell(int32_t pattern, int32_t x, int32_t y)
{
    if (pattern < 0 || pattern > 16)
        return false;
    // The mask repeats the pattern every 4 cells and also works for negative coordinates: -1 gives
    // 3.
    const int32_t row = y & 3;
    const int32_t column = x & 3;
    const int32_t bit = 15 - (row * 4 + column);
    return (kDitherPatterns[pattern] >> bit) & 1;
}

int32_t ditherLevel(int32_t srcBits, int32_t dstBits, float value, int32_t x, int32_t y)
{
    const double n = std::ldexp(1.0, 8 - (srcBits - dstBits));
    // Width of one output level on the input scale. From 8 to 5 bits n is 32 and c is 256 / 31,
    // about 8.26.
    const float c = float(256.0 / (n - 1.0));
    const float v = value > 0.0f ? value : 0.0f;
    // How far the value lies between two output levels, from 0 to 1; it decides how many of the 16
    // cells round up. For value 100 from 8 to 5 bits, v / c is 12.11 and e is 0.11, giving pattern
    // 2: two cells of each 4 x 4 block become 13, the others 12.
    const float e = std::fmod(v, c) / c;

    int32_t pattern;
    if (!(e >= 0.03125f))
        pattern = 0;
    else if (e >= 0.96875f)
        pattern = 16;
    else
        pattern = int32_t((e - 0.03125f) * 16.0f + 1.0f);

    float level = v / c;
    if (ditherCell(pattern, x, y))
        level += 1.0f;
    const int32_t top = int32_t(std::ldexp(1.0, dstBits)) - 1;
    // Rounding up near full scale can pass the highest level: 255 gives 30.88, and a set cell
    // makes it 31.88, which is held at 31.
    if (!(level < float(top)))
        return top;
    return int32_t(level);
}

}  // namespace zq
