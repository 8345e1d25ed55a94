// Pixel format conversions of sprites: the 16-bit layouts, 4444, 8-bit and 24-bit expansions.
#include "gfx/sprites/puregfx.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "gfx/sprites/puregfxstream.h"
#include "zqgen_lib/colour/argb.h"
#include "zqgen_lib/diagnostics/message.h"
#include "zqgen_lib/io/littleendian.h"

namespace zq {

namespace {

bool isCompressed(const PUREGFX* sprite)
{
    return (sprite->usFlags & PGA_COMPRESSED) != 0;
}

int32_t pixelCount(const PUREGFX* sprite)
{
    return sprite->sWidth * sprite->sHeight;
}

// Applies f to every pixel of an uncompressed 16-bit sprite, with its position.
template <typename F>
void forEachPixel(PUREGFX* sprite, F f)
{
    // The smaller count wins, so a block shorter than its extents is not overrun. Index 7 in a
    // sprite 5 pixels wide is passed as position (2, 1).
    const int32_t count = std::min(pixelCount(sprite), sprite->lSize / 2);
    for (int32_t i = 0; i < count; ++i) {
        uint8_t* at = sprite->pData + i * 2;
        putLE16(at, f(getLE16(at), i % sprite->sWidth, i / sprite->sWidth));
    }
}

// Applies f to every pixel value of a 16-bit sprite: all pixels, or the opaque-run values of a
// compressed one (positions 0, 0 there).
template <typename F>
void forEachValue(PUREGFX* sprite, F f)
{
    if (isCompressed(sprite)) {
        // Transparent runs hold no values, so f never sees them, and a dithering f gets the same
        // position for every value.
        pureGfxStream_forEachOpaqueValue(sprite, [&](uint16_t& v) { v = f(v, 0, 0); });
        return;
    }
    forEachPixel(sprite, f);
}

// A channel of 5 bits reduced to 4 by the ordered dither at (x, y).
uint16_t dither5to4(int32_t value5, int32_t x, int32_t y)
{
    // The top bits are repeated below so that 5 bits span the full 8-bit range: 31 becomes 255, 16
    // becomes 132 and 0 stays 0.
    const float level8 = static_cast<float>((value5 << 3) | (value5 >> 2));
    return static_cast<uint16_t>(ditherLevel(8, 4, level8, x, y));
}

uint16_t to4444Dithered(uint16_t v, uint16_t alpha4, int32_t x, int32_t y)
{
    const uint16_t r = dither5to4((v >> 10) & 31, x, y);
    const uint16_t g = dither5to4((v >> 5) & 31, x, y);
    const uint16_t b = dither5to4(v & 31, x, y);
    return static_cast<uint16_t>(alpha4 << 12 | r << 8 | g << 4 | b);
}

bool check555(const PUREGFX* sprite, const char* function)
{
    if (sprite->usFlags & PGA_FORMAT0555)
        return true;
    errorBox("%s: wrong format, expected PGA_FORMAT0555", function);
    return false;
}

}  // namespace

void pureGfx_convert555to655(PUREGFX* sprite)
{
    if (sprite->sBpp != 2 || !check555(sprite, "pureGfx_convert555to655"))
        return;
    forEachValue(sprite, [](uint16_t v, int32_t, int32_t) {
        // Red moves up one bit, green and blue stay, and bit 10, the new lowest red bit, is 0:
        // 0x7FFF becomes 0xFBFF.
        return static_cast<uint16_t>(((v & 0x7FFF) << 1 & 0xF800) | (v & 0x03FF));
    });
    // 0xFD44 is kPgaKeepMask plus the two bits set here, so the old layout bit goes and
    // PGA_COMPRESSED survives.
    sprite->usFlags = static_cast<uint16_t>((sprite->usFlags & 0xFD44) | 0x0044);
}

void pureGfx_convert555to565(PUREGFX* sprite)
{
    if (sprite->sBpp != 2 || !check555(sprite, "pureGfx_convert555to565"))
        return;
    forEachValue(sprite, [](uint16_t v, int32_t, int32_t) {
        // Red and green move up one bit, and bit 5, the new lowest green bit, is 0: 0x7FFF becomes
        // 0xFFDF.
        return static_cast<uint16_t>(((v & 0x7FE0) << 1) | (v & 0x001F));
    });
    sprite->usFlags = static_cast<uint16_t>((sprite->usFlags & 0xFD42) | 0x0042);
}

void pureGfx_convert555to1555(PUREGFX* sprite)
{
    if (sprite->sBpp != 2 || !check555(sprite, "pureGfx_convert555to1555"))
        return;
    // Bit 15 marks a pixel as opaque. In a stream the runs already tell which pixels are opaque,
    // so a black 0 there becomes 0x8000; in plain pixels 0 means transparent and stays 0.
    if (isCompressed(sprite))
        pureGfxStream_forEachOpaqueValue(sprite, [](uint16_t& v) { v |= 0x8000; });
    else
        forEachPixel(sprite, [](uint16_t v, int32_t, int32_t) { return static_cast<uint16_t>(v ? v | 0x8000 : 0); });
    sprite->usFlags = static_cast<uint16_t>((sprite->usFlags & 0xFD48) | 0x0048);
}

void pureGfx_convert565to555(PUREGFX* sprite)
{
    if (sprite->sBpp != 2)
        return;
    if (!(sprite->usFlags & PGA_FORMAT0565)) {
        errorBox("pureGfx_convert565to555: wrong format, expected PGA_FORMAT0565");
        return;
    }
    if (isCompressed(sprite)) {
        errorBox("pureGfx_convert655to555: wrong format, expected uncompressed...");
        return;
    }
    forEachPixel(sprite, [](uint16_t v, int32_t, int32_t) {
        // Drops the lowest green bit, which undoes pureGfx_convert555to565: 0xFFDF becomes 0x7FFF
        // again.
        return static_cast<uint16_t>(((v >> 1) & 0x7FE0) | (v & 0x001F));
    });
    pureGfx_setFormat(sprite, PGA_FORMAT16BIT | PGA_FORMAT0555);
}

void pureGfx_convert655to555(PUREGFX* sprite)
{
    if (sprite->sBpp != 2)
        return;
    if (isCompressed(sprite)) {
        errorBox("pureGfx_convert655to555: wrong format, expected uncompressed...");
        return;
    }
    if (!(sprite->usFlags & PGA_FORMAT0655)) {
        errorBox("pureGfx_convert655to555: wrong format, expected PGA_FORMAT0655");
        return;
    }
    forEachPixel(sprite, [](uint16_t v, int32_t, int32_t) {
        // Bit 10, the lowest red bit, is lost: 0xFBFF and 0xFFFF both become 0x7FFF.
        return static_cast<uint16_t>(((v >> 1) & 0x7C00) | (v & 0x03FF));
    });
    pureGfx_setFormat(sprite, PGA_FORMAT16BIT | PGA_FORMAT0555);
}

void pureGfx_convert555Pixels(PUREGFX* sprite, uint16_t oldValue, uint16_t newValue)
{
    if (sprite->sBpp != 2 || !check555(sprite, "pureGfx_convert555Pixels"))
        return;
    // The whole 16-bit value must match. In a compressed sprite the runs stay as they are, so a
    // newValue of 0 does not turn an opaque pixel into a transparent one.
    forEachValue(sprite, [=](uint16_t v, int32_t, int32_t) { return v == oldValue ? newValue : v; });
}

void pureGfx_convert1555to4444(PUREGFX* sprite)
{
    if (sprite->sBpp != 2)
        return;
    if (!(sprite->usFlags & PGA_FORMAT1555)) {
        errorBox("pureGfx_convert1555to4444: wrong format, expected PGA_FORMAT1555");
        return;
    }
    // Zero stays fully transparent, values with bit 15 get alpha 15 and the others alpha 6. The
    // value 1 goes straight to 0x6000, black at alpha 6, without passing through the dither.
    forEachValue(sprite, [](uint16_t v, int32_t x, int32_t y) -> uint16_t {
        if (v == 0)
            return 0;
        if (v == 1)
            return 0x6000;
        return to4444Dithered(v, (v & 0x8000) ? 15 : 6, x, y);
    });
    sprite->usFlags = static_cast<uint16_t>((sprite->usFlags & 0xFD50) | 0x0050);
}

// The checks all run before the first write, so a refused pair leaves colour untouched.
void pureGfx_convert555to4444(const PUREGFX* alpha, PUREGFX* colour)
{
    if (colour->sBpp != 2)
        return;
    if (!(colour->usFlags & PGA_FORMAT0555)) {
        errorBox("pureGfx_convert555to4444: wrong format, expected PGA_FORMAT0555");
        return;
    }
    if (!(alpha->usFlags & PGA_FORMAT8BIT)) {
        errorBox("pureGfx_convert555to4444: wrong format, expected PGA_FORMAT8BIT");
        return;
    }
    if (isCompressed(alpha) || isCompressed(colour)) {
        errorBox("pureGfx_convert555to4444: wrong format, expected both uncompressed");
        return;
    }
    if (alpha->sWidth != colour->sWidth || alpha->sHeight != colour->sHeight) {
        errorBox("pureGfx_convert555to4444: extents mismatch");
        return;
    }
    const uint8_t* a = alpha->pData;
    forEachPixel(colour, [a, colour](uint16_t v, int32_t x, int32_t y) {
        // The top 4 bits of the alpha byte are used, so 200 gives 12. A colour of 0 is not special
        // here: its alpha byte alone decides.
        return to4444Dithered(v, a[y * colour->sWidth + x] >> 4, x, y);
    });
    colour->usFlags = static_cast<uint16_t>((colour->usFlags & 0xFD50) | 0x0050);
}

void pureGfx_check4444(PUREGFX* sprite)
{
    if (sprite->sBpp != 2)
        return;
    if (isCompressed(sprite)) {
        errorBox("pureGfx_check4444: wrong format, expected uncompressed...");
        return;
    }
    if (!(sprite->usFlags & PGA_FORMAT4444)) {
        errorBox("pureGfx_check4444: wrong format, expected PGA_FORMAT4444");
        return;
    }
    forEachPixel(sprite, [](uint16_t v, int32_t, int32_t) {
        // A black pixel with some alpha gets blue 1, so 0xF000 becomes 0xF001, while a fully
        // transparent 0x0000 stays.
        return static_cast<uint16_t>((v & 0x0FFF) == 0 && (v & 0xF000) ? v | 1 : v);
    });
}

void pureGfx_convertTo16(PUREGFX* sprite, bool dither)
{
    if (sprite->usFlags & PGA_FORMAT16BIT)
        return;
    const int32_t bpp = sprite->sBpp;
    if (bpp != 1 && bpp != 3 && bpp != 4)
        return;
    const int32_t width = sprite->sWidth;
    const int32_t count = std::min(pixelCount(sprite), sprite->lSize / bpp);
    // The new block covers the full extents and starts zeroed, so pixels missing from a short
    // source end up 0.
    uint8_t* out = pureGfx_allocPixels(pixelCount(sprite) * 2);
    auto reduce = [dither](uint8_t c, int32_t bits, int32_t x, int32_t y) {
        return dither ? ditherLevel(8, bits, c, x, y) : c >> (8 - bits);
    };
    for (int32_t i = 0; i < count; ++i) {
        const uint8_t* p = sprite->pData + i * bpp;
        const int32_t x = i % width, y = i / width;
        uint16_t v = 0;
        if (bpp == 1) {
            // Grey goes into all three channels and is not dithered: 200 gives 25 and so 0x6739.
            const uint16_t g = p[0] / 8;
            v = static_cast<uint16_t>(g << 10 | g << 5 | g);
        } else if (bpp == 3) {
            v = static_cast<uint16_t>(reduce(p[0], 5, x, y) << 10 | reduce(p[1], 5, x, y) << 5 | reduce(p[2], 5, x, y));
        } else {
            // Four-byte pixels hold blue, green, red and alpha in that order, while the three-byte
            // ones above start with red.
            v = static_cast<uint16_t>(reduce(p[3], 4, x, y) << 12 | reduce(p[2], 4, x, y) << 8 |
                                      reduce(p[1], 4, x, y) << 4 | reduce(p[0], 4, x, y));
        }
        putLE16(out + i * 2, v);
    }
    // Must follow the loop, because it frees the block the loop reads from.
    pureGfx_setPixels(sprite, out, pixelCount(sprite) * 2);
    sprite->sBpp = 2;
    // 0x00A0 is PGA_FORMAT8BIT and PGA_FORMAT24BIT. Four-byte sprites become 4444 to keep their
    // alpha, the others 0555.
    sprite->usFlags = static_cast<uint16_t>(sprite->usFlags & ~(0x00A0 | PGA_FORMAT32BIT));
    sprite->usFlags |= bpp == 4 ? (PGA_FORMAT16BIT | PGA_FORMAT4444) : (PGA_FORMAT16BIT | PGA_FORMAT0555);
}

void pureGfx_convert555to8(PUREGFX* sprite)
{
    if (sprite->sBpp != 2 || (sprite->usFlags & 0x0041) != 0x0041)
        return;
    const int32_t count = std::min(pixelCount(sprite), sprite->lSize / 2);
    uint8_t* out = pureGfx_allocPixels(pixelCount(sprite));
    for (int32_t i = 0; i < count; ++i) {
        const uint16_t v = getLE16(sprite->pData + i * 2);
        // The cast keeps the low 8 bits, so the level comes from the 5 blue bits alone: 16 becomes
        // 135 and 31 becomes 255. The added 7 keeps a non-zero pixel from turning into 0; pure red
        // 0x7C00 gives 7.
        out[i] = v == 0 ? 0 : static_cast<uint8_t>(v * 8 + 7);
    }
    pureGfx_setPixels(sprite, out, pixelCount(sprite));
    sprite->sBpp = 1;
    sprite->usFlags = static_cast<uint16_t>((sprite->usFlags & ~0x00C1) | PGA_FORMAT8BIT);
}

// destination needs 3 bytes per pixel and is filled red first; the result is the number of bytes
// written. The low 3 bits of each channel stay 0, so 31 becomes 248, not 255.
int32_t pureGfx_expand555to888(const PUREGFX* sprite, uint8_t* destination)
{
    if (sprite->sBpp != 2 || (sprite->usFlags & 0x0041) != 0x0041 || isCompressed(sprite))
        return 0;
    const int32_t count = std::min(pixelCount(sprite), sprite->lSize / 2);
    for (int32_t i = 0; i < count; ++i) {
        const uint16_t v = getLE16(sprite->pData + i * 2);
        destination[i * 3] = static_cast<uint8_t>((v >> 7) & 0xF8);
        destination[i * 3 + 1] = static_cast<uint8_t>((v >> 2) & 0xF8);
        destination[i * 3 + 2] = static_cast<uint8_t>((v << 3) & 0xF8);
    }
    return count * 3;
}

// Each conversion clears PGA_FORMAT0555, so a second call on a converted sprite shows an error and
// changes nothing. Other displayFormat values leave the sprite as it is.
void pureGfx_convertToDisplay(PUREGFX* sprite, int32_t displayFormat)
{
    switch (displayFormat) {
    case 0: pureGfx_convert555to655(sprite); break;
    case 1: pureGfx_convert555to565(sprite); break;
    case 2: pureGfx_convert555to1555(sprite); break;
    default: break;
    }
}

}  // namespace zq
