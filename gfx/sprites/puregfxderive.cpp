// Sprites derived from others (masks, shrunk copies, borders, shadows, deltas) and the min-tile
// operations on large pictures cut into 32 x 32 tiles.
#include "gfx/sprites/puregfx.h"

#include <cstdlib>

#include "zqgen_lib/diagnostics/message.h"
#include "zqgen_lib/io/littleendian.h"

namespace zq {

namespace {

// Derives new pictures from uncompressed 16-bit sprites and tests or converts single 32 x 32 tiles
// of large ones. Pixel access goes through pixelAt and setPixelAt, which check no bounds, so loops
// and callers must keep coordinates inside the picture. The create functions return a new sprite,
// or null for input they refuse; shrinking and bordering fill a temporary sprite and then move its
// pixels into the one given. The tile functions find their area through tileOrigin and do nothing,
// or answer false, when the tile lies outside.
constexpr int32_t kTile = 32;

// Null counts as not plain, so callers can test a pointer and its format in one step.
bool isPlain16(const PUREGFX* sprite)
{
    return sprite && sprite->sBpp == 2 && !(sprite->usFlags & PGA_COMPRESSED);
}

bool isPlain555(const PUREGFX* sprite)
{
    return isPlain16(sprite) && (sprite->usFlags & PGA_FORMAT0555);
}

// Rows follow each other without padding, so the stride is sWidth pixels of two little-endian
// bytes.
uint16_t pixelAt(const PUREGFX* sprite, int32_t x, int32_t y)
{
    return getLE16(sprite->pData + (static_cast<size_t>(y) * sprite->sWidth + x) * 2);
}

void setPixelAt(PUREGFX* sprite, int32_t x, int32_t y, uint16_t value)
{
    putLE16(sprite->pData + (static_cast<size_t>(y) * sprite->sWidth + x) * 2, value);
}

// The result runs from 0 to 31 and is rounded down: 0x7FFF gives 31, pure red 0x7C00 gives 31 / 3
// = 10.
int32_t grey555(uint16_t v)
{
    return (((v >> 10) & 31) + ((v >> 5) & 31) + (v & 31)) / 3;
}

bool sameSize(const PUREGFX* a, const PUREGFX* b)
{
    return a->sWidth == b->sWidth && a->sHeight == b->sHeight;
}

// The first pixel of tile n of a picture, or false when the tile lies outside it.
bool tileOrigin(const PUREGFX* sprite, int32_t tile, int32_t& x0, int32_t& y0)
{
    // Only whole columns count, and tiles are numbered row by row. A width of 100 has 3 columns,
    // so tile 4 starts at x = 32, y = 32.
    const int32_t columns = sprite->sWidth / kTile;
    // A picture narrower than one tile has no columns; leaving here avoids the division by zero
    // below.
    if (columns <= 0 || tile < 0)
        return false;
    x0 = tile % columns * kTile;
    y0 = tile / columns * kTile;
    // Only the bottom edge needs a test, because rounding the column count down already keeps x
    // inside.
    return y0 + kTile <= sprite->sHeight;
}

}  // namespace

PUREGFX* pureGfx_createMask(const PUREGFX* sprite)
{
    if (!isPlain16(sprite))
        return nullptr;
    PUREGFX* mask = pureGfx_new(2, sprite->sWidth, sprite->sHeight);
    for (int32_t y = 0; y < sprite->sHeight; ++y)
        for (int32_t x = 0; x < sprite->sWidth; ++x)
            setPixelAt(mask, x, y, pixelAt(sprite, x, y) ? 0xFFFF : 0);
    return mask;
}

// Sums each 5-bit channel on its own so that no carry runs into the next one, then rounds down:
// reds 31, 31, 31 and 0 give 93 / 4 = 23. The whole square must lie inside an uncompressed 16-bit
// sprite.
uint16_t pureGfx_blockAverage555(const PUREGFX* sprite, int32_t x, int32_t y, int32_t size)
{
    if (size < 1)
        return 0;
    int32_t r = 0, g = 0, b = 0;
    for (int32_t j = 0; j < size; ++j) {
        for (int32_t i = 0; i < size; ++i) {
            const uint16_t v = pixelAt(sprite, x + i, y + j);
            r += (v >> 10) & 31;
            g += (v >> 5) & 31;
            b += v & 31;
        }
    }
    const int32_t n = size * size;
    return static_cast<uint16_t>((r / n) << 10 | (g / n) << 5 | (b / n));
}

void pureGfx_shrink555(PUREGFX* sprite, int32_t factor)
{
    if (!isPlain16(sprite) || factor < 1)
        return;
    // Pixels left over at the right and bottom are dropped: width 10 with factor 3 gives 3
    // columns, and the tenth source column is not read.
    const int32_t width = sprite->sWidth / factor;
    const int32_t height = sprite->sHeight / factor;
    PUREGFX* small = pureGfx_new(2, width, height);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            setPixelAt(small, x, y, pureGfx_blockAverage555(sprite, x * factor, y * factor, factor));
    pureGfx_setPixels(sprite, small->pData, small->lSize);
    // The old size has to stand until the averaging is finished, since pixelAt uses sWidth as its
    // stride.
    sprite->sWidth = static_cast<int16_t>(width);
    sprite->sHeight = static_cast<int16_t>(height);
    pureGfx_delete(small, false);
}

void pureGfx_addBorder(PUREGFX* sprite)
{
    if (!isPlain16(sprite))
        return;
    // A 10 x 8 sprite becomes 12 x 10 with the picture moved by one pixel each way. The border
    // pixels are not written here and keep what pureGfx_new put there.
    PUREGFX* framed = pureGfx_new(2, sprite->sWidth + 2, sprite->sHeight + 2);
    for (int32_t y = 0; y < sprite->sHeight; ++y)
        for (int32_t x = 0; x < sprite->sWidth; ++x)
            setPixelAt(framed, x + 1, y + 1, pixelAt(sprite, x, y));
    pureGfx_setPixels(sprite, framed->pData, framed->lSize);
    sprite->sWidth = framed->sWidth;
    sprite->sHeight = framed->sHeight;
    pureGfx_delete(framed, false);
}

PUREGFX* pureGfx_createRenderShadow555(const PUREGFX* shadow, const PUREGFX* original)
{
    if (original && !isPlain16(original)) {
        errorBox("CGfxUtility::pureGfx_createRenderShadow555: original-pixelformat is wrong...");
        return nullptr;
    }
    if (!isPlain555(shadow)) {
        errorBox("CGfxUtility::pureGfx_createRenderShadow555: shadow-pixelformat is wrong...");
        return nullptr;
    }
    if (original && !sameSize(original, shadow)) {
        errorBox("CGfxUtility::pureGfx_createRenderShadow555: shadow & original extensions do not match...");
        return nullptr;
    }
    // The size tests come before the pixel read, so an empty original is not accessed.
    const bool plainBackground = !original || original->sWidth == 0 || original->sHeight == 0 || pixelAt(original, 0, 0) == 0;
    // The brightness of unshadowed ground is taken from the shadow picture's top-left pixel, but
    // only if the original is absent, empty or 0 in that corner; otherwise 25 stands.
    int32_t threshold = 25;
    if (plainBackground && shadow->sWidth > 0 && shadow->sHeight > 0)
        threshold = grey555(pixelAt(shadow, 0, 0));
    PUREGFX* result = pureGfx_new(2, shadow->sWidth, shadow->sHeight);
    for (int32_t y = 0; y < shadow->sHeight; ++y) {
        for (int32_t x = 0; x < shadow->sWidth; ++x) {
            // The original wins over the shadow: its non-zero pixels become 0x3DEF, which is 15 in
            // each channel. Elsewhere a pixel is shadow when darker than two thirds of the
            // threshold; 25 gives a limit of 16, so grey 15 is marked and grey 16 is not.
            uint16_t v = 0;
            if (original && pixelAt(original, x, y) != 0)
                v = 0x3DEF;
            else if (grey555(pixelAt(shadow, x, y)) < threshold * 2 / 3)
                v = 0xFFFF;
            setPixelAt(result, x, y, v);
        }
    }
    return result;
}

PUREGFX* pureGfx_createDelta555(const PUREGFX* original, const PUREGFX* changed, int32_t tolerance)
{
    if (!isPlain555(original)) {
        errorBox("CGfxUtility::pureGfx_createDelta555: original-pixelformat is wrong...");
        return nullptr;
    }
    if (!isPlain555(changed)) {
        errorBox("CGfxUtility::pureGfx_createDelta555: delta-pixelformat is wrong...");
        return nullptr;
    }
    if (!sameSize(original, changed)) {
        errorBox("CGfxUtility::pureGfx_createDelta555: original & delta extensions do not match...");
        return nullptr;
    }
    PUREGFX* result = pureGfx_new(2, changed->sWidth, changed->sHeight);
    for (int32_t y = 0; y < changed->sHeight; ++y) {
        for (int32_t x = 0; x < changed->sWidth; ++x) {
            const uint16_t c = pixelAt(changed, x, y);
            const uint16_t o = pixelAt(original, x, y);
            bool differs = false;
            // Compares blue, green and red in turn; one channel beyond the tolerance is enough.
            // With tolerance 2, 10 against 12 counts as equal and 10 against 13 as different.
            for (int32_t shift = 0; shift <= 10; shift += 5)
                differs = differs || std::abs(((c >> shift) & 31) - ((o >> shift) & 31)) > tolerance;
            // A changed pixel of value 0 is written as 0 even where the original had a colour, so
            // 0 in the result does not prove that the two were equal.
            setPixelAt(result, x, y, c != 0 && differs ? c : 0);
        }
    }
    return result;
}

bool pureGfxMinTile555_checkIfOpaque(const PUREGFX* alpha, int32_t tile)
{
    if (alpha->sBpp != 1 || !(alpha->usFlags & PGA_FORMAT8BIT)) {
        errorBox("pureGfxMinTile555_checkIfOpaque: wrong alpha format, expected 1 byte - format...");
        return false;
    }
    int32_t x0, y0;
    if (!tileOrigin(alpha, tile, x0, y0))
        return false;
    for (int32_t y = y0; y < y0 + kTile; ++y)
        for (int32_t x = x0; x < x0 + kTile; ++x)
            if (alpha->pData[static_cast<size_t>(y) * alpha->sWidth + x] != 255)
                return false;
    return true;
}

// False also answers a wrong format or a tile outside the picture, so it does not prove that the
// tile has content.
bool pureGfxMinTile555_checkIfEmpty(const PUREGFX* alpha, int32_t tile, const PUREGFX* colour)
{
    if (alpha->sBpp != 1 || !(alpha->usFlags & PGA_FORMAT8BIT)) {
        errorBox("pureGfxMinTile555_checkIfEmpty: wrong alpha format, expected 1 byte - format...");
        return false;
    }
    if (colour && (!isPlain555(colour) || !sameSize(alpha, colour))) {
        errorBox("pureGfxMinTile555_checkIfEmpty: wrong format, expected uncompressed & 555...");
        return false;
    }
    int32_t x0, y0;
    if (!tileOrigin(alpha, tile, x0, y0))
        return false;
    for (int32_t y = y0; y < y0 + kTile; ++y) {
        for (int32_t x = x0; x < x0 + kTile; ++x) {
            if (alpha->pData[static_cast<size_t>(y) * alpha->sWidth + x] != 0)
                return false;
            // With a colour picture, the red channel must be exactly 25 as well, while green and
            // blue are ignored: 0x6400 and 0x67FF pass, 0x6800 does not.
            if (colour && (pixelAt(colour, x, y) & 0x7C00) != 0x6400)
                return false;
        }
    }
    return true;
}

void pureGfxMinTile555_convertTo4444(PUREGFX* sprite, int32_t tile)
{
    if (!isPlain16(sprite) || !(sprite->usFlags & PGA_FORMAT16BIT)) {
        errorBox("pureGfxMinTile555_convertTo4444: wrong format, expected PGA_FORMAT16BIT");
        return;
    }
    int32_t x0, y0;
    if (!tileOrigin(sprite, tile, x0, y0))
        return;
    for (int32_t y = y0; y < y0 + kTile; ++y) {
        for (int32_t x = x0; x < x0 + kTile; ++x) {
            // Takes the upper four bits of blue and repeats them in all four nibbles: 0x001F
            // becomes 0xFFFF, 0x0010 becomes 0x8888. The flags stay as they are, so nothing stops
            // a second pass over the same tile, which would turn 0x8888 into 0x4444.
            const uint16_t v = pixelAt(sprite, x, y);
            if (v)
                setPixelAt(sprite, x, y, static_cast<uint16_t>(((v >> 1) & 15) * 0x1111));
        }
    }
}

}  // namespace zq
