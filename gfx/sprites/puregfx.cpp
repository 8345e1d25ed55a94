// Sprite records: creation, release, format flags, copies, bounds, cropping and marker search.
#include "gfx/sprites/puregfx.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "gfx/engine/gfxcache.h"
#include "gfx/sprites/puregfxstream.h"
#include "zqgen_lib/diagnostics/message.h"

namespace zq {

namespace {

// A sprite released while a texture cache still holds it leaves that cache's slot.
void forgetCached(PUREGFX* sprite)
{
    if (sprite->pCache)
        sprite->pCache->forget(sprite);
}

}  // namespace

void PureGfxDeleter::operator()(PUREGFX* sprite) const
{
    pureGfx_free(sprite);
}

uint8_t* pureGfx_allocPixels(int32_t size)
{
    if (size < 0)
        return nullptr;
    // Zero still asks for one byte, so an empty sprite gets a block of its own instead of whatever
    // calloc gives for size 0.
    return static_cast<uint8_t*>(std::calloc(size > 0 ? static_cast<size_t>(size) : 1, 1));
}

PUREGFX* pureGfx_alloc()
{
    return new PUREGFX{};
}

// The sprite takes over pixels, which must come from the malloc family because release goes
// through std::free. usFlags stays 0 for sizes other than 1, 2 and 3 bytes.
PUREGFX* pureGfx_new(int32_t bytesPerPixel, int32_t width, int32_t height, uint8_t* pixels)
{
    PUREGFX* sprite = pureGfx_alloc();
    sprite->sBpp = static_cast<int16_t>(bytesPerPixel);
    sprite->sWidth = sprite->sFullWidth = static_cast<int16_t>(width);
    sprite->sHeight = static_cast<int16_t>(height);
    sprite->lSize = bytesPerPixel * width * height;
    sprite->pData = pixels ? pixels : pureGfx_allocPixels(sprite->lSize);
    switch (bytesPerPixel) {
    case 1: sprite->usFlags = PGA_FORMAT8BIT; break;
    case 2: sprite->usFlags = PGA_FORMAT16BIT | PGA_FORMAT0555; break;
    case 3: sprite->usFlags = PGA_FORMAT24BIT; break;
    default: break;
    }
    return sprite;
}

void pureGfx_free(PUREGFX*& sprite)
{
    if (!sprite)
        return;
    forgetCached(sprite);
    if (!(sprite->usFlags & PGA_INBLOCK)) {
        std::free(sprite->pData);
        delete sprite;
    }
    sprite = nullptr;
}

// With freePixels false the block lives on and its new owner must free it; pureGfx_crop uses this
// to move pixels between records.
void pureGfx_delete(PUREGFX* sprite, bool freePixels)
{
    if (!sprite)
        return;
    forgetCached(sprite);
    if (sprite->usFlags & PGA_INBLOCK)
        return;
    if (freePixels)
        std::free(sprite->pData);
    delete sprite;
}

void pureGfx_clearPixels(PUREGFX* sprite)
{
    std::free(sprite->pData);
    sprite->pData = nullptr;
    sprite->lSize = 0;
    sprite->sWidth = sprite->sHeight = sprite->sFullWidth = 0;
}

// Only pData and lSize change, so the caller must bring the extents and format into line. The old
// block is freed first, so pixels must not be that same block.
void pureGfx_setPixels(PUREGFX* sprite, uint8_t* pixels, int32_t size)
{
    std::free(sprite->pData);
    sprite->pData = pixels;
    sprite->lSize = size;
}

void pureGfx_setFormat(PUREGFX* sprite, uint16_t flags)
{
    // kPgaKeepMask clears the low byte with its format bits and PGA_FORMAT32BIT; PGA_COMPRESSED,
    // PGA_INBLOCK and PGA_PIECE survive.
    sprite->usFlags = static_cast<uint16_t>((sprite->usFlags & kPgaKeepMask) | flags);
}

bool pureGfx_lacksFormat(const PUREGFX* sprite, uint16_t mask)
{
    return (sprite->usFlags & mask) == 0;
}

namespace {

// One edge at the int32 maximum marks the rectangle as empty. pureGfx_copy asks before it works
// out the extents, since right - left + 1 could overflow with such an edge.
bool isEmptyRect(const PureGfxRect& r)
{
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    return r.left == kMax || r.top == kMax || r.right == kMax || r.bottom == kMax;
}

// Copies the part of rect that lies inside the source into target, at its place in the rectangle.
void copyRectPixels(const PUREGFX* source, const PureGfxRect& rect, PUREGFX* target)
{
    const int32_t bpp = source->sBpp;
    // The rectangle is clipped to the source, but the target keeps its full size. For columns -2
    // to 5 of a source 4 pixels wide, x0 is 0 and x1 is 3: four pixels per row land at target
    // column 2, and the rest stays zero from pureGfx_allocPixels.
    const int32_t x0 = std::max(rect.left, 0);
    const int32_t x1 = std::min(rect.right, source->sWidth - 1);
    const int32_t y0 = std::max(rect.top, 0);
    const int32_t y1 = std::min(rect.bottom, source->sHeight - 1);
    if (x0 > x1 || y0 > y1)
        return;
    const size_t rowBytes = static_cast<size_t>((x1 - x0 + 1) * bpp);
    for (int32_t y = y0; y <= y1; ++y) {
        const uint8_t* from = source->pData + (static_cast<size_t>(y) * source->sWidth + x0) * bpp;
        uint8_t* to = target->pData + (static_cast<size_t>(y - rect.top) * target->sWidth + (x0 - rect.left)) * bpp;
        std::memcpy(to, from, rowBytes);
    }
}

}  // namespace

PUREGFX* pureGfx_copy(const PUREGFX* sprite, const PureGfxRect* rect, bool compress)
{
    if (!sprite)
        return nullptr;
    if (sprite->usFlags & PGA_COMPRESSED) {
        errorBox("pureGfx_copy: expecting uncompressed data...");
        return nullptr;
    }
    PUREGFX* copy = pureGfx_alloc();
    copy->sBpp = sprite->sBpp;
    copy->usFlags = sprite->usFlags;
    if (!rect) {
        copy->sWidth = sprite->sWidth;
        copy->sHeight = sprite->sHeight;
        copy->lSize = sprite->lSize;
        copy->pData = pureGfx_allocPixels(sprite->lSize);
        if (sprite->lSize > 0)
            std::memcpy(copy->pData, sprite->pData, static_cast<size_t>(sprite->lSize));
        return copy;
    }
    const bool empty = isEmptyRect(*rect);
    // Edges are inclusive, so 3 to 7 is 5 pixels wide. Reversed edges give zero or less, which is
    // clamped to 0 below.
    const int32_t width = empty ? 0 : rect->right - rect->left + 1;
    const int32_t height = empty ? 0 : rect->bottom - rect->top + 1;
    copy->sWidth = static_cast<int16_t>(std::max(width, 0));
    copy->sHeight = static_cast<int16_t>(std::max(height, 0));
    copy->lSize = copy->sBpp * copy->sWidth * copy->sHeight;
    copy->pData = pureGfx_allocPixels(copy->lSize);
    if (!empty)
        copyRectPixels(sprite, *rect, copy);
    if (compress)
        pureGfx_compress(copy);
    return copy;
}

bool pureGfx_getBounds(const PUREGFX* sprite, PureGfxRect& out)
{
    // The edges start inverted so that the first non-zero pixel sets all four. Non-zero pixels at
    // (1, 2) and (3, 0) give left 1, top 0, right 3, bottom 2. The caller must pass uncompressed
    // 16-bit pixels.
    int32_t left = sprite->sWidth, top = sprite->sHeight, right = -1, bottom = -1;
    const uint16_t* pixels = reinterpret_cast<const uint16_t*>(sprite->pData);
    for (int32_t y = 0; y < sprite->sHeight; ++y) {
        for (int32_t x = 0; x < sprite->sWidth; ++x) {
            if (pixels[y * sprite->sWidth + x] == 0)
                continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    if (right < 0) {
        // An all-zero sprite gets a 3 x 2 rectangle, so pureGfx_crop leaves it a small picture
        // instead of none.
        out = {0, 0, 2, 1};
        return false;
    }
    out = {left, top, right, bottom};
    return true;
}

void pureGfx_crop(PUREGFX* sprite)
{
    if (!sprite || sprite->sBpp != 2 || (sprite->usFlags & PGA_COMPRESSED))
        return;
    PureGfxRect box;
    pureGfx_getBounds(sprite, box);
    if (box.left == 0 && box.top == 0 && box.right == sprite->sWidth - 1 && box.bottom == sprite->sHeight - 1)
        return;
    PUREGFX* cut = pureGfx_copy(sprite, &box, false);
    pureGfx_setPixels(sprite, cut->pData, cut->lSize);
    // Moving the offset by the columns cut off keeps the picture in place: offset 10 with 4 empty
    // columns on the left becomes 14.
    sprite->sOffX = static_cast<int16_t>(sprite->sOffX + box.left);
    sprite->sOffY = static_cast<int16_t>(sprite->sOffY + box.top);
    sprite->sWidth = cut->sWidth;
    sprite->sHeight = cut->sHeight;
    pureGfx_delete(cut, false);
}

// Looks for topMarker number n, counted from 0, in the top row, then for the first bottomMarker to
// its right in the bottom row. The result points to one static rectangle that the next match
// overwrites, so copy it to keep it.
const PureGfxRect* pureGfx_findMarkerRect(const PUREGFX* sprite, int32_t n, uint16_t topMarker, uint16_t bottomMarker)
{
    static PureGfxRect s_rect;
    if (sprite->usFlags & PGA_COMPRESSED) {
        errorBox("pureGfx_compress: wrong format, expected uncompressed...");
        return nullptr;
    }
    if (sprite->sBpp != 2 || sprite->sHeight <= 0)
        return nullptr;
    const uint16_t* pixels = reinterpret_cast<const uint16_t*>(sprite->pData);
    const int32_t width = sprite->sWidth;
    int32_t x0 = -1;
    for (int32_t x = 0, seen = 0; x < width; ++x) {
        // seen only advances on a marker: with markers at columns 2 and 9, n = 1 gives x0 = 9.
        if (pixels[x] == topMarker && seen++ == n) {
            x0 = x;
            break;
        }
    }
    if (x0 < 0)
        return nullptr;
    const uint16_t* bottom = pixels + static_cast<size_t>(sprite->sHeight - 1) * width;
    for (int32_t x = x0 + 1; x < width; ++x) {
        if (bottom[x] == bottomMarker) {
            s_rect = {x0, 0, x, sprite->sHeight - 1};
            return &s_rect;
        }
    }
    return nullptr;
}

}  // namespace zq
